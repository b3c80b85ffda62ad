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
</context>
</TS>
