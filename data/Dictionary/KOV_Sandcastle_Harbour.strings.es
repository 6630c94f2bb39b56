<?xml version="1.0" encoding="UTF-8"?>
<Strings Language="Spanish">
  <!-- Program and its start -->
  <String Name="Trellis" Value="Trellis"/>
  <String Name="Another program instance is already running, aborting." Value="Ya se está ejecutando otra instancia del programa. Se cancela."/>
  <String Name="The instance lock cannot be created in the home folder:" Value="No se puede crear el bloqueo de instancia en la carpeta personal:"/>
  <String Name="A second running instance will not be detected." Value="No se detectará una segunda instancia en ejecución."/>
  <String Name="Unable to connect to" Value="No se puede conectar con"/>
  <String Name="Make sure KOV Harbour is running on this computer." Value="Asegúrese de que KOV Harbour se está ejecutando en este equipo."/>
  <!-- Login dialog -->
  <String Name="Enter network IP address" Value="Introducir la dirección IP de red"/>
  <String Name="Type:" Value="Tipo:"/>
  <String Name="Connection:" Value="Conexión:"/>
  <String Name="User:" Value="Usuario:"/>
  <String Name="Password:" Value="Contraseña:"/>
  <String Name="Connect" Value="Conectar"/>
  <String Name="Cancel" Value="Cancelar"/>
  <String Name="Custom IP Address" Value="Dirección IP personalizada"/>
  <String Name="IP address" Value="Dirección IP"/>
  <!-- Main window -->
  <String Name="Printer name:" Value="Nombre de la impresora:"/>
  <String Name="Ink type:" Value="Tipo de tinta:"/>
  <String Name="Media type:" Value="Tipo de soporte:"/>
  <String Name="Media name:" Value="Nombre del soporte:"/>
  <String Name="Resolution:" Value="Resolución:"/>
  <String Name="Print mode:" Value="Modo de impresión:"/>
  <String Name="Print direction:" Value="Dirección de impresión:"/>
  <String Name="ICC-Profile:" Value="Perfil ICC:"/>
  <String Name="Choose..." Value="Elegir..."/>
  <String Name="Install" Value="Instalar"/>
  <String Name="Close" Value="Cerrar"/>
  <String Name="Select device type" Value="Seleccionar tipo de dispositivo"/>
  <String Name="Select" Value="Seleccionar"/>
  <!-- Print directions as the server names them -->
  <String Name="Unidirectional" Value="Unidireccional"/>
  <String Name="Bidirectional" Value="Bidireccional"/>
  <!-- ICC profile choice -->
  <String Name="Choose a RGB ICC profile" Value="Elegir un perfil ICC RGB"/>
  <String Name="ICC files" Value="Archivos ICC"/>
  <String Name="Wrong file type" Value="Tipo de archivo incorrecto"/>
  <String Name="The file you have selected is not an ICC profile." Value="El archivo seleccionado no es un perfil ICC."/>
  <String Name="Please select an ICC RGB profile." Value="Seleccione un perfil ICC RGB."/>
  <String Name="Wrong kind of ICC file" Value="Tipo de archivo ICC incorrecto"/>
  <String Name="The ICC profile you have selected does not contain a RGB colorspace." Value="El perfil ICC seleccionado no contiene un espacio de color RGB."/>
  <!-- Install -->
  <String Name="Media name is empty." Value="El nombre del soporte está vacío."/>
  <String Name="ICC Profile is not accessible" Value="No se puede acceder al perfil ICC"/>
  <String Name="File was not found:" Value="No se encontró el archivo:"/>
  <String Name="Profile successfully connected" Value="Perfil vinculado correctamente"/>
  <String Name="Could not connect profile" Value="No se pudo vincular el perfil"/>
  <String Name="Error" Value="Error"/>
  <String Name="Sending the profile to the server" Value="Enviando el perfil al servidor"/>
  <!-- Links window -->
  <String Name="Trellis Links" Value="Vínculos de Trellis"/>
  <String Name="Server:" Value="Servidor:"/>
  <String Name="Filter:" Value="Filtro:"/>
  <String Name="Link:" Value="Vínculo:"/>
  <String Name="State:" Value="Estado:"/>
  <String Name="Installed:" Value="Instalado:"/>
  <String Name="Profile:" Value="Perfil:"/>
  <String Name="Profile class:" Value="Clase de perfil:"/>
  <String Name="Colour space:" Value="Espacio de color:"/>
  <String Name="Version:" Value="Versión:"/>
  <String Name="Creator:" Value="Creador:"/>
  <String Name="Date:" Value="Fecha:"/>
  <String Name="Gamut area relative to sRGB:" Value="Área de gama respecto a sRGB:"/>
  <String Name="Remove..." Value="Eliminar..."/>
  <String Name="Refresh" Value="Actualizar"/>
  <String Name="Show in file manager" Value="Mostrar en el gestor de archivos"/>
  <String Name="Remove" Value="Eliminar"/>
  <String Name="in use" Value="en uso"/>
  <String Name="no longer offered" Value="ya no se ofrece"/>
  <String Name="profile missing" Value="falta el perfil"/>
  <String Name="profile without link" Value="perfil sin vínculo"/>
  <String Name="unreadable link" Value="vínculo ilegible"/>
  <String Name="This server cannot list its profile links." Value="Este servidor no puede listar sus vínculos de perfil."/>
  <String Name="Remove this link and its profile copy?" Value="¿Eliminar este vínculo y su copia del perfil?"/>
  <String Name="Could not remove the link." Value="No se pudo eliminar el vínculo."/>
  <String Name="Chromaticity diagram" Value="Diagrama de cromaticidad"/>
</Strings>
