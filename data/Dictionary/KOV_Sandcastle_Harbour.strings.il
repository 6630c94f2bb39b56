<?xml version="1.0" encoding="UTF-8"?>
<Strings Language="Hebrew">
  <!-- Program and its start -->
  <String Name="Trellis" Value="Trellis"/>
  <String Name="Another program instance is already running, aborting." Value="מופע אחר של התוכנית כבר פועל. התוכנית תיסגר."/>
  <String Name="The instance lock cannot be created in the home folder:" Value="לא ניתן ליצור את נעילת המופע בתיקיית הבית:"/>
  <String Name="A second running instance will not be detected." Value="מופע שני שפועל לא יזוהה."/>
  <String Name="Unable to connect to" Value="לא ניתן להתחבר לשרת"/>
  <String Name="Make sure KOV Harbour is running on this computer." Value="ודא ש-KOV Harbour פועל במחשב זה."/>
  <!-- Login dialog -->
  <String Name="Enter network IP address" Value="הזן כתובת IP ברשת"/>
  <String Name="Type:" Value="סוג:"/>
  <String Name="Connection:" Value="חיבור:"/>
  <String Name="User:" Value="משתמש:"/>
  <String Name="Password:" Value="סיסמה:"/>
  <String Name="Connect" Value="התחבר"/>
  <String Name="Cancel" Value="ביטול"/>
  <String Name="Custom IP Address" Value="כתובת IP מותאמת אישית"/>
  <String Name="IP address" Value="כתובת IP"/>
  <!-- Main window -->
  <String Name="Printer name:" Value="שם המדפסת:"/>
  <String Name="Ink type:" Value="סוג דיו:"/>
  <String Name="Media type:" Value="סוג מדיה:"/>
  <String Name="Media name:" Value="שם המדיה:"/>
  <String Name="Resolution:" Value="רזולוציה:"/>
  <String Name="Print mode:" Value="מצב הדפסה:"/>
  <String Name="Print direction:" Value="כיוון הדפסה:"/>
  <String Name="ICC-Profile:" Value="פרופיל ICC:"/>
  <String Name="Choose..." Value="בחר..."/>
  <String Name="Install" Value="התקן"/>
  <String Name="Close" Value="סגור"/>
  <String Name="Select device type" Value="בחר סוג התקן"/>
  <String Name="Select" Value="בחר"/>
  <!-- Print directions as the server names them -->
  <String Name="Unidirectional" Value="חד-כיווני"/>
  <String Name="Bidirectional" Value="דו-כיווני"/>
  <!-- ICC profile choice -->
  <String Name="Choose a RGB ICC profile" Value="בחר פרופיל ICC מסוג RGB"/>
  <String Name="ICC files" Value="קובצי ICC"/>
  <String Name="Wrong file type" Value="סוג קובץ שגוי"/>
  <String Name="The file you have selected is not an ICC profile." Value="הקובץ שבחרת אינו פרופיל ICC."/>
  <String Name="Please select an ICC RGB profile." Value="בחר פרופיל ICC מסוג RGB."/>
  <String Name="Wrong kind of ICC file" Value="סוג קובץ ICC שגוי"/>
  <String Name="The ICC profile you have selected does not contain a RGB colorspace." Value="פרופיל ה-ICC שבחרת אינו מכיל מרחב צבע RGB."/>
  <!-- Install -->
  <String Name="Media name is empty." Value="שם המדיה ריק."/>
  <String Name="ICC Profile is not accessible" Value="אין גישה לפרופיל ה-ICC"/>
  <String Name="File was not found:" Value="הקובץ לא נמצא:"/>
  <String Name="Profile successfully connected" Value="הפרופיל קושר בהצלחה"/>
  <String Name="Could not connect profile" Value="לא ניתן לקשר את הפרופיל"/>
  <String Name="Error" Value="שגיאה"/>
  <String Name="Sending the profile to the server" Value="שולח את הפרופיל לשרת"/>
  <!-- Links window -->
  <String Name="Trellis Links" Value="קישורי Trellis"/>
  <String Name="Server:" Value="שרת:"/>
  <String Name="Filter:" Value="מסנן:"/>
  <String Name="Link:" Value="קישור:"/>
  <String Name="State:" Value="מצב:"/>
  <String Name="Installed:" Value="הותקן:"/>
  <String Name="Profile:" Value="פרופיל:"/>
  <String Name="Profile class:" Value="סוג הפרופיל:"/>
  <String Name="Colour space:" Value="מרחב צבע:"/>
  <String Name="Version:" Value="גרסה:"/>
  <String Name="Creator:" Value="יוצר:"/>
  <String Name="Date:" Value="תאריך:"/>
  <String Name="Gamut area relative to sRGB:" Value="שטח הגמוט ביחס ל-sRGB:"/>
  <String Name="Remove..." Value="הסר..."/>
  <String Name="Refresh" Value="רענן"/>
  <String Name="Show in file manager" Value="הצג במנהל הקבצים"/>
  <String Name="Remove" Value="הסר"/>
  <String Name="in use" Value="בשימוש"/>
  <String Name="no longer offered" Value="כבר לא מוצע"/>
  <String Name="profile missing" Value="הפרופיל חסר"/>
  <String Name="profile without link" Value="פרופיל ללא קישור"/>
  <String Name="unreadable link" Value="קישור לא קריא"/>
  <String Name="This server cannot list its profile links." Value="שרת זה אינו יכול לרשום את קישורי הפרופילים שלו."/>
  <String Name="Remove this link and its profile copy?" Value="להסיר את הקישור הזה ואת עותק הפרופיל שלו?"/>
  <String Name="Could not remove the link." Value="לא ניתן להסיר את הקישור."/>
  <String Name="Chromaticity diagram" Value="דיאגרמת כרומטיות"/>
</Strings>
