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
  <String Name="Sending the profile to the server" Value="Отправка профиля на сервер"/>
  <!-- Links window -->
  <String Name="Trellis Links" Value="Связи Trellis"/>
  <String Name="Server:" Value="Сервер:"/>
  <String Name="Filter:" Value="Фильтр:"/>
  <String Name="Link:" Value="Связь:"/>
  <String Name="State:" Value="Состояние:"/>
  <String Name="Installed:" Value="Установлено:"/>
  <String Name="Profile:" Value="Профиль:"/>
  <String Name="Profile class:" Value="Класс профиля:"/>
  <String Name="Colour space:" Value="Цветовое пространство:"/>
  <String Name="Version:" Value="Версия:"/>
  <String Name="Creator:" Value="Создатель:"/>
  <String Name="Date:" Value="Дата:"/>
  <String Name="Gamut area relative to sRGB:" Value="Площадь охвата относительно sRGB:"/>
  <String Name="Remove..." Value="Удалить..."/>
  <String Name="Refresh" Value="Обновить"/>
  <String Name="Show in file manager" Value="Показать в файловом менеджере"/>
  <String Name="Remove" Value="Удалить"/>
  <String Name="in use" Value="используется"/>
  <String Name="no longer offered" Value="больше не предлагается"/>
  <String Name="profile missing" Value="нет профиля"/>
  <String Name="profile without link" Value="профиль без связи"/>
  <String Name="unreadable link" Value="нечитаемая связь"/>
  <String Name="This server cannot list its profile links." Value="Этот сервер не может показать свои связи профилей."/>
  <String Name="Remove this link and its profile copy?" Value="Удалить эту связь и копию её профиля?"/>
  <String Name="Could not remove the link." Value="Не удалось удалить связь."/>
  <String Name="Chromaticity diagram" Value="Диаграмма цветности"/>
</Strings>
