<?xml version="1.0" encoding="UTF-8"?>
<Strings Language="Russian">
  <!-- Program and its start -->
  <String Name="Trellis" Value="Trellis"/>
  <String Name="Another program instance is already running, aborting." Value="Другой экземпляр программы уже запущен. Работа будет завершена."/>
  <String Name="The instance lock cannot be created in the home folder:" Value="Не удаётся создать блокировку экземпляра в домашней папке:"/>
  <String Name="A second running instance will not be detected." Value="Второй запущенный экземпляр не будет обнаружен."/>
  <String Name="Unable to connect to" Value="Не удается подключиться к"/>
  <String Name="Make sure KOV Harbour is running on this computer." Value="Убедитесь, что KOV Harbour запущен на этом компьютере."/>
  <!-- Login dialog -->
  <String Name="Enter network IP address" Value="Введите сетевой IP-адрес"/>
  <String Name="Type:" Value="Тип:"/>
  <String Name="Connection:" Value="Подключение:"/>
  <String Name="User:" Value="Пользователь:"/>
  <String Name="Password:" Value="Пароль:"/>
  <String Name="Connect" Value="Подключить"/>
  <String Name="Cancel" Value="Отмена"/>
  <String Name="Custom IP Address" Value="Пользовательский IP-адрес"/>
  <String Name="IP address" Value="IP-адрес"/>
  <!-- Main window -->
  <String Name="Printer name:" Value="Имя принтера:"/>
  <String Name="Ink type:" Value="Тип чернил:"/>
  <String Name="Media type:" Value="Тип носителя:"/>
  <String Name="Media name:" Value="Имя носителя:"/>
  <String Name="Resolution:" Value="Разрешение:"/>
  <String Name="Print mode:" Value="Режим печати:"/>
  <String Name="Print direction:" Value="Направление печати:"/>
  <String Name="ICC-Profile:" Value="ICC-профиль:"/>
  <String Name="Choose..." Value="Обзор..."/>
  <String Name="Install" Value="Установить"/>
  <String Name="Close" Value="Закрыть"/>
  <String Name="Select device type" Value="Выберите тип устройства"/>
  <String Name="Select" Value="Выберите"/>
  <!-- Print directions as the server names them -->
  <String Name="Unidirectional" Value="Однонаправленная"/>
  <String Name="Bidirectional" Value="Двунаправленная"/>
  <!-- ICC profile choice -->
  <String Name="Choose a RGB ICC profile" Value="Выберите RGB ICC-профиль"/>
  <String Name="ICC files" Value="Файлы ICC"/>
  <String Name="Wrong file type" Value="Неверный тип файла"/>
  <String Name="The file you have selected is not an ICC profile." Value="Выбранный файл не является ICC-профилем."/>
  <String Name="Please select an ICC RGB profile." Value="Выберите ICC-профиль RGB."/>
  <String Name="Wrong kind of ICC file" Value="Неверный вид ICC-файла"/>
  <String Name="The ICC profile you have selected does not contain a RGB colorspace." Value="Выбранный ICC-профиль не содержит цветового пространства RGB."/>
  <!-- Install -->
  <String Name="Media name is empty." Value="Имя носителя не указано."/>
  <String Name="ICC Profile is not accessible" Value="ICC-профиль недоступен"/>
  <String Name="File was not found:" Value="Файл не найден:"/>
  <String Name="Profile successfully connected" Value="Профиль успешно привязан"/>
  <String Name="Could not connect profile" Value="Не удалось привязать профиль"/>
  <String Name="Error" Value="Ошибка"/>
</Strings>
