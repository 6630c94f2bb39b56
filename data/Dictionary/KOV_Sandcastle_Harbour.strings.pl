<?xml version="1.0" encoding="UTF-8"?>
<Strings Language="Polish">
  <!-- Program and its start -->
  <String Name="Trellis" Value="Trellis"/>
  <String Name="Another program instance is already running, aborting." Value="Inna instancja programu jest już uruchomiona. Przerywanie."/>
  <String Name="The instance lock cannot be created in the home folder:" Value="Nie można utworzyć blokady instancji w folderze domowym:"/>
  <String Name="A second running instance will not be detected." Value="Druga uruchomiona instancja nie zostanie wykryta."/>
  <String Name="Unable to connect to" Value="Nie można połączyć się z"/>
  <String Name="Make sure KOV Harbour is running on this computer." Value="Upewnij się, że KOV Harbour działa na tym komputerze."/>
  <!-- Login dialog -->
  <String Name="Enter network IP address" Value="Wprowadź sieciowy adres IP"/>
  <String Name="Type:" Value="Typ:"/>
  <String Name="Connection:" Value="Połączenie:"/>
  <String Name="User:" Value="Użytkownik:"/>
  <String Name="Password:" Value="Hasło:"/>
  <String Name="Connect" Value="Połącz"/>
  <String Name="Cancel" Value="Anuluj"/>
  <String Name="Custom IP Address" Value="Niestandardowy adres IP"/>
  <String Name="IP address" Value="Adres IP"/>
  <!-- Main window -->
  <String Name="Printer name:" Value="Nazwa drukarki:"/>
  <String Name="Ink type:" Value="Typ atramentu:"/>
  <String Name="Media type:" Value="Typ nośnika:"/>
  <String Name="Media name:" Value="Nazwa nośnika:"/>
  <String Name="Resolution:" Value="Rozdzielczość:"/>
  <String Name="Print mode:" Value="Tryb druku:"/>
  <String Name="Print direction:" Value="Kierunek druku:"/>
  <String Name="ICC-Profile:" Value="Profil ICC:"/>
  <String Name="Choose..." Value="Wybierz..."/>
  <String Name="Install" Value="Instaluj"/>
  <String Name="Close" Value="Zamknij"/>
  <String Name="Select device type" Value="Wybierz typ urządzenia"/>
  <String Name="Select" Value="Wybierz"/>
  <!-- Print directions as the server names them -->
  <String Name="Unidirectional" Value="Jednokierunkowy"/>
  <String Name="Bidirectional" Value="Dwukierunkowy"/>
  <!-- ICC profile choice -->
  <String Name="Choose a RGB ICC profile" Value="Wybierz profil ICC RGB"/>
  <String Name="ICC files" Value="Pliki ICC"/>
  <String Name="Wrong file type" Value="Nieprawidłowy typ pliku"/>
  <String Name="The file you have selected is not an ICC profile." Value="Wybrany plik nie jest profilem ICC."/>
  <String Name="Please select an ICC RGB profile." Value="Wybierz profil ICC RGB."/>
  <String Name="Wrong kind of ICC file" Value="Nieprawidłowy rodzaj pliku ICC"/>
  <String Name="The ICC profile you have selected does not contain a RGB colorspace." Value="Wybrany profil ICC nie zawiera przestrzeni barw RGB."/>
  <!-- Install -->
  <String Name="Media name is empty." Value="Nazwa nośnika jest pusta."/>
  <String Name="ICC Profile is not accessible" Value="Profil ICC jest niedostępny"/>
  <String Name="File was not found:" Value="Nie znaleziono pliku:"/>
  <String Name="Profile successfully connected" Value="Profil został powiązany"/>
  <String Name="Could not connect profile" Value="Nie można powiązać profilu"/>
  <String Name="Error" Value="Błąd"/>
  <String Name="Sending the profile to the server" Value="Wysyłanie profilu na serwer"/>
  <!-- Links window -->
  <String Name="Trellis Links" Value="Powiązania Trellis"/>
  <String Name="Server:" Value="Serwer:"/>
  <String Name="Filter:" Value="Filtr:"/>
  <String Name="Link:" Value="Powiązanie:"/>
  <String Name="State:" Value="Stan:"/>
  <String Name="Installed:" Value="Zainstalowano:"/>
  <String Name="Profile:" Value="Profil:"/>
  <String Name="Profile class:" Value="Klasa profilu:"/>
  <String Name="Colour space:" Value="Przestrzeń barw:"/>
  <String Name="Version:" Value="Wersja:"/>
  <String Name="Creator:" Value="Twórca:"/>
  <String Name="Date:" Value="Data:"/>
  <String Name="Gamut area relative to sRGB:" Value="Pole gamy względem sRGB:"/>
  <String Name="Remove..." Value="Usuń..."/>
  <String Name="Refresh" Value="Odśwież"/>
  <String Name="Show in file manager" Value="Pokaż w menedżerze plików"/>
  <String Name="Remove" Value="Usuń"/>
  <String Name="in use" Value="w użyciu"/>
  <String Name="no longer offered" Value="już nieoferowane"/>
  <String Name="profile missing" Value="brak profilu"/>
  <String Name="profile without link" Value="profil bez powiązania"/>
  <String Name="unreadable link" Value="nieczytelne powiązanie"/>
  <String Name="This server cannot list its profile links." Value="Ten serwer nie może wyświetlić swoich powiązań profili."/>
  <String Name="Remove this link and its profile copy?" Value="Usunąć to powiązanie i kopię jego profilu?"/>
  <String Name="Could not remove the link." Value="Nie można usunąć powiązania."/>
  <String Name="Chromaticity diagram" Value="Wykres chromatyczności"/>
</Strings>
