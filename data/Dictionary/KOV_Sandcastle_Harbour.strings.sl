<?xml version="1.0" encoding="UTF-8"?>
<Strings Language="Slovenian">
  <!-- Program and its start -->
  <String Name="Trellis" Value="Trellis"/>
  <String Name="Another program instance is already running, aborting." Value="Drug primerek programa se že izvaja. Program se bo zaprl."/>
  <String Name="The instance lock cannot be created in the home folder:" Value="Zaklepa primerka ni mogoče ustvariti v domači mapi:"/>
  <String Name="A second running instance will not be detected." Value="Drugi zagnani primerek ne bo zaznan."/>
  <String Name="Unable to connect to" Value="Ni mogoče vzpostaviti povezave z"/>
  <String Name="Make sure KOV Harbour is running on this computer." Value="Prepričajte se, da se KOV Harbour izvaja v tem računalniku."/>
  <!-- Login dialog -->
  <String Name="Enter network IP address" Value="Vnesite omrežni naslov IP"/>
  <String Name="Type:" Value="Vrsta:"/>
  <String Name="Connection:" Value="Povezava:"/>
  <String Name="User:" Value="Uporabnik:"/>
  <String Name="Password:" Value="Geslo:"/>
  <String Name="Connect" Value="Poveži"/>
  <String Name="Cancel" Value="Prekliči"/>
  <String Name="Custom IP Address" Value="Naslov IP po meri"/>
  <String Name="IP address" Value="Naslov IP"/>
  <!-- Main window -->
  <String Name="Printer name:" Value="Ime tiskalnika:"/>
  <String Name="Ink type:" Value="Vrsta črnila:"/>
  <String Name="Media type:" Value="Vrsta medija:"/>
  <String Name="Media name:" Value="Ime medija:"/>
  <String Name="Resolution:" Value="Ločljivost:"/>
  <String Name="Print mode:" Value="Način tiskanja:"/>
  <String Name="Print direction:" Value="Smer tiskanja:"/>
  <String Name="ICC-Profile:" Value="Profil ICC:"/>
  <String Name="Choose..." Value="Izberi..."/>
  <String Name="Install" Value="Namesti"/>
  <String Name="Close" Value="Zapri"/>
  <String Name="Select device type" Value="Izberite vrsto naprave"/>
  <String Name="Select" Value="Izberite"/>
  <!-- Print directions as the server names them -->
  <String Name="Unidirectional" Value="Enosmerno"/>
  <String Name="Bidirectional" Value="Dvosmerno"/>
  <!-- ICC profile choice -->
  <String Name="Choose a RGB ICC profile" Value="Izberite profil ICC RGB"/>
  <String Name="ICC files" Value="Datoteke ICC"/>
  <String Name="Wrong file type" Value="Napačna vrsta datoteke"/>
  <String Name="The file you have selected is not an ICC profile." Value="Izbrana datoteka ni profil ICC."/>
  <String Name="Please select an ICC RGB profile." Value="Izberite profil ICC RGB."/>
  <String Name="Wrong kind of ICC file" Value="Napačna vrsta profila ICC"/>
  <String Name="The ICC profile you have selected does not contain a RGB colorspace." Value="Izbrani profil ICC ne vsebuje barvnega prostora RGB."/>
  <!-- Install -->
  <String Name="Media name is empty." Value="Ime medija je prazno."/>
  <String Name="ICC Profile is not accessible" Value="Profil ICC ni dostopen"/>
  <String Name="File was not found:" Value="Datoteke ni mogoče najti:"/>
  <String Name="Profile successfully connected" Value="Profil je bil uspešno povezan"/>
  <String Name="Could not connect profile" Value="Profila ni bilo mogoče povezati"/>
  <String Name="Error" Value="Napaka"/>
  <String Name="Sending the profile to the server" Value="Pošiljanje profila na strežnik"/>
  <!-- Links window -->
  <String Name="Trellis Links" Value="Povezave Trellis"/>
  <String Name="Server:" Value="Strežnik:"/>
  <String Name="Filter:" Value="Filter:"/>
  <String Name="Link:" Value="Povezava:"/>
  <String Name="State:" Value="Stanje:"/>
  <String Name="Installed:" Value="Nameščeno:"/>
  <String Name="Profile:" Value="Profil:"/>
  <String Name="Profile class:" Value="Razred profila:"/>
  <String Name="Colour space:" Value="Barvni prostor:"/>
  <String Name="Version:" Value="Različica:"/>
  <String Name="Creator:" Value="Avtor:"/>
  <String Name="Date:" Value="Datum:"/>
  <String Name="Gamut area relative to sRGB:" Value="Površina barvnega obsega glede na sRGB:"/>
  <String Name="Remove..." Value="Odstrani..."/>
  <String Name="Refresh" Value="Osveži"/>
  <String Name="Show in file manager" Value="Pokaži v upravitelju datotek"/>
  <String Name="Remove" Value="Odstrani"/>
  <String Name="in use" Value="v uporabi"/>
  <String Name="no longer offered" Value="ni več na voljo"/>
  <String Name="profile missing" Value="profil manjka"/>
  <String Name="profile without link" Value="profil brez povezave"/>
  <String Name="unreadable link" Value="neberljiva povezava"/>
  <String Name="This server cannot list its profile links." Value="Ta strežnik ne more izpisati svojih povezav profilov."/>
  <String Name="Remove this link and its profile copy?" Value="Odstranim to povezavo in kopijo njenega profila?"/>
  <String Name="Could not remove the link." Value="Povezave ni bilo mogoče odstraniti."/>
  <String Name="Chromaticity diagram" Value="Kromatični diagram"/>
</Strings>
