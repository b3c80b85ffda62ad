<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>vantelo::AboutBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Vantelo icon</source>
        <translation>Vantelo-Symbol</translation>
    </message>
</context>
<context>
    <name>vantelo::DebugWindow</name>
    <message>
        <source> Debug Window</source>
        <translation> Debug-Fenster</translation>
    </message>
    <message>
        <source>Debug lines</source>
        <translation>Debug-Zeilen</translation>
    </message>
</context>
<context>
    <name>vantelo::DriverDialogWindow</name>
    <message>
        <source>%1-bit RGB</source>
        <translation>%1-Bit-RGB</translation>
    </message>
    <message>
        <source>%1 (%2-bit)</source>
        <translation>%1 (%2 Bit)</translation>
    </message>
    <message>
        <source>Video Format</source>
        <translation>Videoformat</translation>
    </message>
    <message>
        <source>Video Source</source>
        <translation>Videoquelle</translation>
    </message>
    <message>
        <source>Video Display</source>
        <translation>Videoanzeige</translation>
    </message>
    <message>
        <source>Dialog buttons</source>
        <translation>Dialogschaltflächen</translation>
    </message>
    <message>
        <source>Format and size</source>
        <translation>Format und Größe</translation>
    </message>
    <message>
        <source>Camera mode</source>
        <translation>Kameramodus</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Pixel format</source>
        <translation>Pixelformat</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>Largest</source>
        <translation>Größte</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>Höchste</translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>This device has no picture settings.</source>
        <translation>Dieses Gerät hat keine Bildeinstellungen.</translation>
    </message>
</context>
<context>
    <name>vantelo::ImageBox</name>
    <message>
        <source>Camera preview</source>
        <translation>Kameravorschau</translation>
    </message>
</context>
<context>
    <name>vantelo::MainAboutBox</name>
    <message>
        <source>About Vantelo</source>
        <translation>Über Vantelo</translation>
    </message>
    <message>
        <source>An unattended camera station: it takes a picture at a fixed interval, writes it as a JPEG file, uploads it by FTP and serves it over HTTP.</source>
        <translation>Eine unbeaufsichtigte Kamerastation: Sie nimmt in einem festen Abstand ein Bild auf, schreibt es als JPEG-Datei, lädt es per FTP hoch und stellt es über HTTP bereit.</translation>
    </message>
    <message>
        <source>This program is provided as is, without warranty of any kind. You use it at your own risk.</source>
        <translation>Dieses Programm wird so, wie es ist, ohne jede Gewährleistung bereitgestellt. Sie benutzen es auf eigene Gefahr.</translation>
    </message>
</context>
<context>
    <name>vantelo::MainWindow</name>
    <message>
        <source>Start capture</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Stop capture</source>
        <translation>Aufnahme beenden</translation>
    </message>
    <message>
        <source> Vantelo (tm)</source>
        <translation> Vantelo (tm)</translation>
    </message>
    <message>
        <source>Take a snapshot</source>
        <translation>Schnappschuss aufnehmen</translation>
    </message>
    <message>
        <source>Take a picture now</source>
        <translation>Jetzt ein Bild aufnehmen</translation>
    </message>
    <message>
        <source>Problems</source>
        <translation>Probleme</translation>
    </message>
    <message>
        <source>Switch capture</source>
        <translation>Aufnahme umschalten</translation>
    </message>
    <message>
        <source>Open options</source>
        <translation>Optionen öffnen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Hide</source>
        <translation>&amp;Ausblenden</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents...</source>
        <translation>&amp;Inhalt...</translation>
    </message>
    <message>
        <source>&amp;Search For Help On...</source>
        <translation>Hilfe &amp;suchen zu...</translation>
    </message>
    <message>
        <source>Debug Window</source>
        <translation>Debug-Fenster</translation>
    </message>
    <message>
        <source>Halvern on the Web</source>
        <translation>Halvern im Web</translation>
    </message>
    <message>
        <source>&amp;About Vantelo...</source>
        <translation>Ü&amp;ber Vantelo...</translation>
    </message>
    <message>
        <source> Pictures are saved to %1</source>
        <translation> Bilder werden in %1 gespeichert</translation>
    </message>
</context>
<context>
    <name>vantelo::OptionsDialog</name>
    <message>
        <source> Vantelo Options...</source>
        <translation> Vantelo-Optionen...</translation>
    </message>
    <message>
        <source>General </source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>File Specification</source>
        <translation>Dateiangaben</translation>
    </message>
    <message>
        <source>Video </source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Network Setup </source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Switch Box Control </source>
        <translation>Umschaltbox</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>S3</source>
        <translation>S3</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Bewegung</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>Ü&amp;bernehmen</translation>
    </message>
    <message>
        <source>Local File</source>
        <translation>Lokale Datei</translation>
    </message>
    <message>
        <source>JPEG Files (*.jpg)</source>
        <translation>JPEG-Dateien (*.jpg)</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Verzeichnis</translation>
    </message>
    <message>
        <source>CA File</source>
        <translation>CA-Datei</translation>
    </message>
    <message>
        <source>PEM Files (*.pem *.crt);;All Files (*)</source>
        <translation>PEM-Dateien (*.pem *.crt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Motion Mask</source>
        <translation>Bewegungsmaske</translation>
    </message>
    <message>
        <source>Masks (*.pgm *.png)</source>
        <translation>Masken (*.pgm *.png)</translation>
    </message>
    <message>
        <source>Capture Interval</source>
        <translation>Aufnahmeabstand</translation>
    </message>
    <message>
        <source>Scale:</source>
        <translation>Einheit:</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Quality Setting</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Load Program Option</source>
        <translation>Programmstart</translation>
    </message>
    <message>
        <source>Load in System Tray</source>
        <translation>Im Infobereich starten</translation>
    </message>
    <message>
        <source>Normal Load</source>
        <translation>Normal starten</translation>
    </message>
    <message>
        <source>Capture Mode</source>
        <translation>Aufnahmemodus</translation>
    </message>
    <message>
        <source>Auto-Start</source>
        <translation>Automatisch starten</translation>
    </message>
    <message>
        <source>Manual Start</source>
        <translation>Von Hand starten</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>Browse for the local file</source>
        <translation>Lokale Datei suchen</translation>
    </message>
    <message>
        <source>Local File:</source>
        <translation>Lokale Datei:</translation>
    </message>
    <message>
        <source>Transport via FTP</source>
        <translation>Per FTP übertragen</translation>
    </message>
    <message>
        <source>FTP Settings</source>
        <translation>FTP-Einstellungen</translation>
    </message>
    <message>
        <source>FTP User ID</source>
        <translation>FTP-Benutzerkennung</translation>
    </message>
    <message>
        <source>FTP Password</source>
        <translation>FTP-Passwort</translation>
    </message>
    <message>
        <source>Remote Host</source>
        <translation>Entfernter Rechner</translation>
    </message>
    <message>
        <source>Remote File</source>
        <translation>Entfernte Datei</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Publish atomically</source>
        <translation>In einem Schritt veröffentlichen</translation>
    </message>
    <message>
        <source>Protocol:</source>
        <translation>Protokoll:</translation>
    </message>
    <message>
        <source>User ID:</source>
        <translation>Benutzerkennung:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Remote Host:</source>
        <translation>Entfernter Rechner:</translation>
    </message>
    <message>
        <source>Remote File:</source>
        <translation>Entfernte Datei:</translation>
    </message>
    <message>
        <source>Activate Web Server</source>
        <translation>Webserver aktivieren</translation>
    </message>
    <message>
        <source>Web Server Port</source>
        <translation>Webserver-Port</translation>
    </message>
    <message>
        <source>Web Server Port:</source>
        <translation>Webserver-Port:</translation>
    </message>
    <message>
        <source>Capture Device</source>
        <translation>Aufnahmegerät</translation>
    </message>
    <message>
        <source>&amp;Source...</source>
        <translation>&amp;Quelle...</translation>
    </message>
    <message>
        <source>(Input source settings such as brightness or hue)</source>
        <translation>(Einstellungen der Quelle wie Helligkeit oder Farbton)</translation>
    </message>
    <message>
        <source>&amp;Format...</source>
        <translation>&amp;Format...</translation>
    </message>
    <message>
        <source>(Input format settings such as video compression and size)</source>
        <translation>(Einstellungen des Formats wie Videokompression und Größe)</translation>
    </message>
    <message>
        <source>&amp;Display...</source>
        <translation>&amp;Anzeige...</translation>
    </message>
    <message>
        <source>(Combination of source settings and format settings)</source>
        <translation>(Einstellungen der Quelle und des Formats zusammen)</translation>
    </message>
    <message>
        <source>Use LAN</source>
        <translation>LAN verwenden</translation>
    </message>
    <message>
        <source>Use Dial-Up Networking</source>
        <translation>DFÜ-Netzwerk verwenden</translation>
    </message>
    <message>
        <source>Dial-Up Logon</source>
        <translation>DFÜ-Anmeldung</translation>
    </message>
    <message>
        <source>Logon Name</source>
        <translation>Anmeldename</translation>
    </message>
    <message>
        <source>Logon Password</source>
        <translation>Anmeldepasswort</translation>
    </message>
    <message>
        <source>Domain</source>
        <translation>Domäne</translation>
    </message>
    <message>
        <source>(Optional)</source>
        <translation>(Optional)</translation>
    </message>
    <message>
        <source>Logon Name:</source>
        <translation>Anmeldename:</translation>
    </message>
    <message>
        <source>Domain:</source>
        <translation>Domäne:</translation>
    </message>
    <message>
        <source>Dial-Up Selection</source>
        <translation>DFÜ-Verbindung</translation>
    </message>
    <message>
        <source>Use AVE (4/8) PSWT-RS</source>
        <translation>AVE (4/8) PSWT-RS verwenden</translation>
    </message>
    <message>
        <source>Switch Box Settings</source>
        <translation>Einstellungen der Umschaltbox</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Browse for the switch box directory</source>
        <translation>Verzeichnis der Umschaltbox suchen</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>Verzeichnis:</translation>
    </message>
    <message>
        <source>Comm Port</source>
        <translation>Serielle Schnittstelle</translation>
    </message>
    <message>
        <source>Comm Port spinner</source>
        <translation>Serielle Schnittstelle wählen</translation>
    </message>
    <message>
        <source>Active Cameras</source>
        <translation>Aktive Kameras</translation>
    </message>
    <message>
        <source>Camera %1</source>
        <translation>Kamera %1</translation>
    </message>
    <message>
        <source>Dwell Interval</source>
        <translation>Verweildauer</translation>
    </message>
    <message>
        <source>Dwell Interval (ms)</source>
        <translation>Verweildauer (ms)</translation>
    </message>
    <message>
        <source>Caption</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>%Y-%m-%d %H:%M:%S  Garden</source>
        <translation>%Y-%m-%d %H:%M:%S  Garten</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Oben</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Unten</translation>
    </message>
    <message>
        <source>Caption size</source>
        <translation>Schriftgröße der Beschriftung</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source> pixels</source>
        <translation> Pixel</translation>
    </message>
    <message>
        <source>Text (empty: none):</source>
        <translation>Text (leer: keiner):</translation>
    </message>
    <message>
        <source>Text height:</source>
        <translation>Schrifthöhe:</translation>
    </message>
    <message>
        <source>Dated Archive</source>
        <translation>Archiv nach Datum</translation>
    </message>
    <message>
        <source>Archive directory</source>
        <translation>Archivverzeichnis</translation>
    </message>
    <message>
        <source>Browse archive directory</source>
        <translation>Archivverzeichnis suchen</translation>
    </message>
    <message>
        <source>Days kept</source>
        <translation>Aufbewahrte Tage</translation>
    </message>
    <message>
        <source>No limit</source>
        <translation>Unbegrenzt</translation>
    </message>
    <message>
        <source> days</source>
        <translation> Tage</translation>
    </message>
    <message>
        <source>Archive size</source>
        <translation>Archivgröße</translation>
    </message>
    <message>
        <source> MB</source>
        <translation> MB</translation>
    </message>
    <message>
        <source>Directory (empty: none):</source>
        <translation>Verzeichnis (leer: keines):</translation>
    </message>
    <message>
        <source>Keep:</source>
        <translation>Aufbewahren:</translation>
    </message>
    <message>
        <source>At most:</source>
        <translation>Höchstens:</translation>
    </message>
    <message>
        <source>Capture on the clock (:00, :05, ...)</source>
        <translation>Zur vollen Uhrzeit aufnehmen (:00, :05, ...)</translation>
    </message>
    <message>
        <source>Live View</source>
        <translation>Live-Ansicht</translation>
    </message>
    <message>
        <source>Serve the live view (/live.html)</source>
        <translation>Live-Ansicht bereitstellen (/live.html)</translation>
    </message>
    <message>
        <source>Live stream name</source>
        <translation>Name des Live-Datenstroms</translation>
    </message>
    <message>
        <source>Live frame rate</source>
        <translation>Bildrate der Live-Ansicht</translation>
    </message>
    <message>
        <source> per second</source>
        <translation> pro Sekunde</translation>
    </message>
    <message>
        <source>Live picture size</source>
        <translation>Bildgröße der Live-Ansicht</translation>
    </message>
    <message>
        <source>Live quality</source>
        <translation>Qualität der Live-Ansicht</translation>
    </message>
    <message>
        <source>Live viewers</source>
        <translation>Zuschauer der Live-Ansicht</translation>
    </message>
    <message>
        <source> viewers</source>
        <translation> Zuschauer</translation>
    </message>
    <message>
        <source>Stream name:</source>
        <translation>Name des Datenstroms:</translation>
    </message>
    <message>
        <source>Frames:</source>
        <translation>Bilder:</translation>
    </message>
    <message>
        <source>At most (WIDTHxHEIGHT):</source>
        <translation>Höchstens (BREITExHÖHE):</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>JPEG-Qualität:</translation>
    </message>
    <message>
        <source>At once:</source>
        <translation>Gleichzeitig:</translation>
    </message>
    <message>
        <source>Motion Detection</source>
        <translation>Bewegungserkennung</translation>
    </message>
    <message>
        <source>Watch the camera for motion</source>
        <translation>Kamera auf Bewegung überwachen</translation>
    </message>
    <message>
        <source>Motion threshold</source>
        <translation>Bewegungsschwelle</translation>
    </message>
    <message>
        <source>Motion mask</source>
        <translation>Bewegungsmaske</translation>
    </message>
    <message>
        <source>Browse motion mask</source>
        <translation>Bewegungsmaske suchen</translation>
    </message>
    <message>
        <source>Motion minimum gap</source>
        <translation>Mindestabstand der Bewegungsbilder</translation>
    </message>
    <message>
        <source> seconds</source>
        <translation> Sekunden</translation>
    </message>
    <message>
        <source>Motion pictures</source>
        <translation>Bewegungsbilder</translation>
    </message>
    <message>
        <source>Interval pictures and motion pictures</source>
        <translation>Bilder im Aufnahmeabstand und Bewegungsbilder</translation>
    </message>
    <message>
        <source>Motion pictures and heartbeats only</source>
        <translation>Nur Bewegungsbilder und Lebenszeichen</translation>
    </message>
    <message>
        <source>Heartbeat interval</source>
        <translation>Abstand der Lebenszeichen</translation>
    </message>
    <message>
        <source> minutes</source>
        <translation> Minuten</translation>
    </message>
    <message>
        <source>Motion publishing</source>
        <translation>Hochladen bei Bewegung</translation>
    </message>
    <message>
        <source>Every picture</source>
        <translation>Jedes Bild</translation>
    </message>
    <message>
        <source>Motion pictures and heartbeats</source>
        <translation>Bewegungsbilder und Lebenszeichen</translation>
    </message>
    <message>
        <source>Program on motion</source>
        <translation>Programm bei Bewegung</translation>
    </message>
    <message>
        <source>Changed share:</source>
        <translation>Geänderter Anteil:</translation>
    </message>
    <message>
        <source>Mask (black is ignored):</source>
        <translation>Maske (Schwarz wird übergangen):</translation>
    </message>
    <message>
        <source>Between pictures:</source>
        <translation>Zwischen den Bildern:</translation>
    </message>
    <message>
        <source>Pictures:</source>
        <translation>Bilder:</translation>
    </message>
    <message>
        <source>Heartbeat every:</source>
        <translation>Lebenszeichen alle:</translation>
    </message>
    <message>
        <source>Upload:</source>
        <translation>Hochladen:</translation>
    </message>
    <message>
        <source>Run on motion:</source>
        <translation>Bei Bewegung ausführen:</translation>
    </message>
    <message>
        <source>Publish into S3-compatible storage</source>
        <translation>In S3-kompatiblen Speicher veröffentlichen</translation>
    </message>
    <message>
        <source>S3 endpoint</source>
        <translation>S3-Endpunkt</translation>
    </message>
    <message>
        <source>Allow plain HTTP (pictures travel in clear)</source>
        <translation>Unverschlüsseltes HTTP erlauben (Bilder werden im Klartext übertragen)</translation>
    </message>
    <message>
        <source>S3 region</source>
        <translation>S3-Region</translation>
    </message>
    <message>
        <source>S3 bucket</source>
        <translation>S3-Bucket</translation>
    </message>
    <message>
        <source>S3 access key</source>
        <translation>S3-Zugriffsschlüssel</translation>
    </message>
    <message>
        <source>S3 secret key</source>
        <translation>Geheimer S3-Schlüssel</translation>
    </message>
    <message>
        <source>S3 latest key</source>
        <translation>S3-Schlüssel des neuesten Bildes</translation>
    </message>
    <message>
        <source>S3 archive key</source>
        <translation>S3-Schlüssel des Archivs</translation>
    </message>
    <message>
        <source>Objects readable by anyone</source>
        <translation>Objekte für alle lesbar</translation>
    </message>
    <message>
        <source>S3 CA file</source>
        <translation>S3-CA-Datei</translation>
    </message>
    <message>
        <source>Browse S3 CA file</source>
        <translation>S3-CA-Datei suchen</translation>
    </message>
    <message>
        <source>S3 station name</source>
        <translation>S3-Stationsname</translation>
    </message>
    <message>
        <source>Endpoint:</source>
        <translation>Endpunkt:</translation>
    </message>
    <message>
        <source>Region:</source>
        <translation>Region:</translation>
    </message>
    <message>
        <source>Bucket:</source>
        <translation>Bucket:</translation>
    </message>
    <message>
        <source>Access key:</source>
        <translation>Zugriffsschlüssel:</translation>
    </message>
    <message>
        <source>Secret key:</source>
        <translation>Geheimer Schlüssel:</translation>
    </message>
    <message>
        <source>Latest key:</source>
        <translation>Schlüssel des neuesten Bildes:</translation>
    </message>
    <message>
        <source>Archive key (empty: none):</source>
        <translation>Schlüssel des Archivs (leer: keiner):</translation>
    </message>
    <message>
        <source>CA file (empty: the system&apos;s):</source>
        <translation>CA-Datei (leer: die des Systems):</translation>
    </message>
    <message>
        <source>Station name (STATION):</source>
        <translation>Stationsname (STATION):</translation>
    </message>
    <message>
        <source>Time-Lapse Films</source>
        <translation>Zeitrafferfilme</translation>
    </message>
    <message>
        <source>Film each day after midnight</source>
        <translation>Nach Mitternacht den Film des Vortags erstellen</translation>
    </message>
    <message>
        <source>After midnight the day before&apos;s archive pictures become one film, YYYY-MM-DD.mp4 in the archive directory, that browsers play; vantelo --timelapse DAY makes the film of any day with these settings</source>
        <translation>Nach Mitternacht werden die Archivbilder des Vortags ein Film, JJJJ-MM-TT.mp4 im Archivverzeichnis, den Browser abspielen; vantelo --timelapse DAY erstellt mit diesen Einstellungen den Film eines beliebigen Tages</translation>
    </message>
    <message>
        <source>Film frame rate</source>
        <translation>Bildrate der Filme</translation>
    </message>
    <message>
        <source>Pictures shown in each second of film</source>
        <translation>Bilder je Sekunde Film</translation>
    </message>
    <message>
        <source>Film quality</source>
        <translation>Qualität der Filme</translation>
    </message>
    <message>
        <source>x264&apos;s constant rate factor, %1 to %2: lower is better and larger; 23 suits most days</source>
        <translation>Konstanter Ratenfaktor von x264, %1 bis %2: kleiner ist besser und größer; 23 passt für die meisten Tage</translation>
    </message>
    <message>
        <source>Film size</source>
        <translation>Größe der Filme</translation>
    </message>
    <message>
        <source>the pictures&apos; size</source>
        <translation>Größe der Bilder</translation>
    </message>
    <message>
        <source>WIDTHxHEIGHT of the films, at most %1x%2; empty: the pictures&apos; size</source>
        <translation>BREITExHÖHE der Filme, höchstens %1x%2; leer: Größe der Bilder</translation>
    </message>
    <message>
        <source>Frame rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>Quality (lower is better):</source>
        <translation>Qualität (kleiner ist besser):</translation>
    </message>
    <message>
        <source>Size (WIDTHxHEIGHT):</source>
        <translation>Größe (BREITExHÖHE):</translation>
    </message>
    <message>
        <source>Web Certificate File</source>
        <translation>Web-Zertifikatsdatei</translation>
    </message>
    <message>
        <source>Web Key File</source>
        <translation>Web-Schlüsseldatei</translation>
    </message>
    <message>
        <source>PEM Files (*.pem *.key);;All Files (*)</source>
        <translation>PEM-Dateien (*.pem *.key);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>HTTPS only (TLS)</source>
        <translation>Nur HTTPS (TLS)</translation>
    </message>
    <message>
        <source>Web certificate file</source>
        <translation>Web-Zertifikatsdatei</translation>
    </message>
    <message>
        <source>empty: a certificate of the station&apos;s own</source>
        <translation>leer: ein eigenes Zertifikat der Station</translation>
    </message>
    <message>
        <source>Web key file</source>
        <translation>Web-Schlüsseldatei</translation>
    </message>
    <message>
        <source>Browse web certificate file</source>
        <translation>Web-Zertifikatsdatei suchen</translation>
    </message>
    <message>
        <source>Browse web key file</source>
        <translation>Web-Schlüsseldatei suchen</translation>
    </message>
    <message>
        <source>Web users</source>
        <translation>Web-Benutzer</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Remove the selected web user</source>
        <translation>Den gewählten Web-Benutzer entfernen</translation>
    </message>
    <message>
        <source>Web user name</source>
        <translation>Name des Web-Benutzers</translation>
    </message>
    <message>
        <source>Web user password</source>
        <translation>Passwort des Web-Benutzers</translation>
    </message>
    <message>
        <source>Certificate file (PEM):</source>
        <translation>Zertifikatsdatei (PEM):</translation>
    </message>
    <message>
        <source>Key file (PEM):</source>
        <translation>Schlüsseldatei (PEM):</translation>
    </message>
    <message>
        <source>Users (none: no password asked):</source>
        <translation>Benutzer (keine: kein Passwort verlangt):</translation>
    </message>
    <message>
        <source>Add or set the password of:</source>
        <translation>Hinzufügen oder Passwort setzen für:</translation>
    </message>
    <message>
        <source>Password (kept as a hash):</source>
        <translation>Passwort (als Hash gespeichert):</translation>
    </message>
</context>
<context>
    <name>vantelo::ShownText</name>
    <message>
        <source> Initializing...</source>
        <translation> Wird initialisiert...</translation>
    </message>
    <message>
        <source> Capture disabled</source>
        <translation> Aufnahme ausgeschaltet</translation>
    </message>
    <message>
        <source> No capture file configured!</source>
        <translation> Keine Aufnahmedatei eingestellt!</translation>
    </message>
    <message>
        <source> Image transfer in progress...</source>
        <translation> Bildübertragung läuft...</translation>
    </message>
    <message>
        <source> Next capture in %1 seconds</source>
        <translation> Nächste Aufnahme in %1 Sekunden</translation>
    </message>
    <message>
        <source> Writing captured image to disk...</source>
        <translation> Aufgenommenes Bild wird gespeichert...</translation>
    </message>
    <message>
        <source> Dial-Up Status: %1</source>
        <translation> DFÜ-Status: %1</translation>
    </message>
    <message>
        <source>Dial-Up State: %1</source>
        <translation>DFÜ-Zustand: %1</translation>
    </message>
    <message>
        <source> (not verified)</source>
        <translation> (nicht geprüft)</translation>
    </message>
    <message>
        <source> Connecting to FTP Server: 1</source>
        <translation> Verbindung zum FTP-Server: 1</translation>
    </message>
    <message>
        <source> Connecting to FTP Server: 0</source>
        <translation> Verbindung zum FTP-Server: 0</translation>
    </message>
    <message>
        <source> Connection to FTP Server Established</source>
        <translation> Verbindung zum FTP-Server hergestellt</translation>
    </message>
    <message>
        <source> Removing Image on FTP Server...</source>
        <translation> Bild auf dem FTP-Server wird gelöscht...</translation>
    </message>
    <message>
        <source> Sending Image to FTP Server...</source>
        <translation> Bild wird an den FTP-Server gesendet...</translation>
    </message>
    <message>
        <source>Unable to write image file %1: %2</source>
        <translation>Bilddatei %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>Fehler %1</translation>
    </message>
    <message>
        <source>Error: Unknown Image Format!</source>
        <translation>Fehler: Unbekanntes Bildformat!</translation>
    </message>
    <message>
        <source> Unable to allocate image memory buffer!</source>
        <translation> Der Bildspeicher konnte nicht belegt werden!</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>FTP</source>
        <translation>FTP</translation>
    </message>
    <message>
        <source>Web server</source>
        <translation>Webserver</translation>
    </message>
    <message>
        <source>%1: %2 (since %3)</source>
        <translation>%1: %2 (seit %3)</translation>
    </message>
    <message>
        <source> Motion detection cannot read frames of %1</source>
        <translation> Die Bewegungserkennung kann Bilder im Format %1 nicht lesen</translation>
    </message>
    <message>
        <source> Motion mask %1 not read (%2); the whole picture is watched</source>
        <translation> Bewegungsmaske %1 nicht gelesen (%2); das ganze Bild wird beobachtet</translation>
    </message>
    <message>
        <source> Motion (%1% of the picture changed), no picture written</source>
        <translation> Bewegung (%1 % des Bildes verändert), kein Bild geschrieben</translation>
    </message>
    <message>
        <source> Motion: %1% of the picture changed, %2</source>
        <translation> Bewegung: %1 % des Bildes verändert, %2</translation>
    </message>
    <message>
        <source> S3: publishing again</source>
        <translation> S3: Veröffentlichung läuft wieder</translation>
    </message>
    <message>
        <source> S3: %1</source>
        <translation> S3: %1</translation>
    </message>
    <message>
        <source> Settings not saved: %1</source>
        <translation> Einstellungen nicht gespeichert: %1</translation>
    </message>
    <message>
        <source> Switch box: port %1 works again</source>
        <translation> Umschaltbox: Port %1 funktioniert wieder</translation>
    </message>
    <message>
        <source> Switch box: port %1 cannot be written (%2); cameras are not switched</source>
        <translation> Umschaltbox: Port %1 kann nicht beschrieben werden (%2); die Kameras werden nicht umgeschaltet</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>ohne Angabe eines Grundes</translation>
    </message>
    <message>
        <source>capture device %1 does not answer</source>
        <translation>Aufnahmegerät %1 antwortet nicht</translation>
    </message>
    <message>
        <source>capture device %1 gives no name</source>
        <translation>Aufnahmegerät %1 nennt keinen Namen</translation>
    </message>
    <message>
        <source>capture device %1 cannot be set up for capture</source>
        <translation>Aufnahmegerät %1 lässt sich nicht für die Aufnahme einrichten</translation>
    </message>
    <message>
        <source>capture device %1 shows no preview</source>
        <translation>Aufnahmegerät %1 zeigt keine Vorschau</translation>
    </message>
    <message>
        <source> No notification area on this desktop: minimised instead</source>
        <translation> Dieser Desktop hat keinen Infobereich: stattdessen minimiert</translation>
    </message>
    <message>
        <source>The web server cannot start: port %1 is in use by another program. Stop that program, or choose another Web Server Port in the options (File Specification).</source>
        <translation>Der Webserver kann nicht starten: Port %1 wird von einem anderen Programm belegt. Beenden Sie dieses Programm oder wählen Sie in den Optionen (Dateiangaben) einen anderen Webserver-Port.</translation>
    </message>
</context>
<context>
    <name>vantelo::SplashScreen</name>
    <message>
        <source>Unattended camera station</source>
        <translation>Unbeaufsichtigte Kamerastation</translation>
    </message>
</context>
<context>
    <name>vantelo::StationMessages</name>
    <message>
        <source>The picture directory %1 could not be created: %2</source>
        <translation>Das Bildverzeichnis %1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>The picture directory %1 does not exist. Create it?</source>
        <translation>Das Bildverzeichnis %1 gibt es nicht. Soll es angelegt werden?</translation>
    </message>
    <message>
        <source>The web server port must be a whole number from %1 to %2.</source>
        <translation>Der Webserver-Port muss eine ganze Zahl von %1 bis %2 sein.</translation>
    </message>
    <message>
        <source>%1 is not available!</source>
        <translation>%1 ist nicht verfügbar!</translation>
    </message>
    <message>
        <source>No Dial-Up Entries available!</source>
        <translation>Keine DFÜ-Verbindungen verfügbar!</translation>
    </message>
    <message>
        <source>Video device #%1 could not be initialized!</source>
        <translation>Das Videogerät Nr. %1 konnte nicht initialisiert werden!</translation>
    </message>
    <message>
        <source>Video device #%1 did not return a valid Device Name</source>
        <translation>Das Videogerät Nr. %1 hat keinen gültigen Gerätenamen geliefert</translation>
    </message>
    <message>
        <source>Unable to allocate image memory buffer!</source>
        <translation>Der Bildspeicher konnte nicht belegt werden!</translation>
    </message>
    <message>
        <source>The film size must be WIDTHxHEIGHT, at most %1x%2, or empty for the pictures&apos; size; not &apos;%3&apos;.</source>
        <translation>Die Filmgröße muss BREITExHÖHE sein, höchstens %1x%2, oder leer für die Größe der Bilder; nicht „%3“.</translation>
    </message>
    <message>
        <source>%1 is the last web user. Without users the web server asks nobody for a password: everyone who can reach it sees the pictures, the archive and the live view. Remove %1 all the same?</source>
        <translation>%1 ist der letzte Web-Benutzer. Ohne Benutzer verlangt der Webserver von niemandem ein Passwort: Jeder, der ihn erreicht, sieht die Bilder, das Archiv und die Live-Ansicht. %1 trotzdem entfernen?</translation>
    </message>
</context>
<context>
    <name>vantelo::TrayAboutBox</name>
    <message>
        <source> About Vantelo</source>
        <translation> Über Vantelo</translation>
    </message>
    <message>
        <source>About Close button</source>
        <translation>Info-Fenster schließen</translation>
    </message>
</context>
<context>
    <name>vantelo::TrayWindow</name>
    <message>
        <source>Vantelo is capturing images</source>
        <translation>Vantelo nimmt Bilder auf</translation>
    </message>
    <message>
        <source>Vantelo is paused</source>
        <translation>Vantelo ist angehalten</translation>
    </message>
    <message>
        <source>Tray Menu</source>
        <translation>Menü im Infobereich</translation>
    </message>
    <message>
        <source>&amp;Restore Vantelo</source>
        <translation>Vantelo &amp;wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Pause Capture</source>
        <translation>Aufnahme an&amp;halten</translation>
    </message>
    <message>
        <source>A&amp;bout Vantelo...</source>
        <translation>Ü&amp;ber Vantelo...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Unable to add icon to system tray!</source>
        <translation>Das Symbol konnte dem Infobereich nicht hinzugefügt werden!</translation>
    </message>
    <message>
        <source>&amp;Resume Capture</source>
        <translation>Aufnahme &amp;fortsetzen</translation>
    </message>
    <message>
        <source>Unable to update Vantelo system tray icon!</source>
        <translation>Das Vantelo-Symbol im Infobereich konnte nicht aktualisiert werden!</translation>
    </message>
    <message>
        <source>Unable to delete icon from system tray!</source>
        <translation>Das Symbol konnte nicht aus dem Infobereich entfernt werden!</translation>
    </message>
</context>
<context>
    <name>vantelo::VersionText</name>
    <message>
        <source>Version %1.%2.%3</source>
        <translation>Version %1.%2.%3</translation>
    </message>
</context>
<context>
    <name>vantelo::WebServerWindow</name>
    <message>
        <source>Start Server</source>
        <translation>Server starten</translation>
    </message>
    <message>
        <source>Stop Server</source>
        <translation>Server beenden</translation>
    </message>
    <message>
        <source>Web Server Demo</source>
        <translation>Webserver-Demo</translation>
    </message>
    <message>
        <source>Server Name:</source>
        <translation>Servername:</translation>
    </message>
    <message>
        <source>Home Directory:</source>
        <translation>Stammverzeichnis:</translation>
    </message>
    <message>
        <source>Access Log:</source>
        <translation>Zugriffsprotokoll:</translation>
    </message>
    <message>
        <source>Access Log</source>
        <translation>Zugriffsprotokoll</translation>
    </message>
</context>
</TS>
