<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>VideoCap</name>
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
        <source> per second</source>
        <translation> pro Sekunde</translation>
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
</context>
</TS>
