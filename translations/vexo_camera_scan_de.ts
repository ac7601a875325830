<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
</context>
<context>
    <name>CVexoMultipleCameraScanDlg</name>
    <message>
        <source>ERROR: Can not enable the automatic Vexo error report!</source>
        <translation>FEHLER: Der automatische Vexo-Fehlerbericht lässt sich nicht einschalten!</translation>
    </message>
    <message>
        <source>ERROR: Cannot open Vexo camera #%1 </source>
        <translation>FEHLER: Die Vexo-Kamera #%1 lässt sich nicht öffnen </translation>
    </message>
    <message>
        <source>ID: %1</source>
        <translation>ID: %1</translation>
    </message>
    <message>
        <source>S/N: %1</source>
        <translation>S/N: %1</translation>
    </message>
</context>
<context>
    <name>CameraScanDialog</name>
    <message>
        <source>Camera 1</source>
        <translation>Kamera 1</translation>
    </message>
    <message>
        <source>Camera 2</source>
        <translation>Kamera 2</translation>
    </message>
    <message>
        <source>Camera 3</source>
        <translation>Kamera 3</translation>
    </message>
    <message>
        <source>Camera 4</source>
        <translation>Kamera 4</translation>
    </message>
    <message>
        <source>Camera 5</source>
        <translation>Kamera 5</translation>
    </message>
    <message>
        <source>Camera 6</source>
        <translation>Kamera 6</translation>
    </message>
    <message>
        <source>Camera 7</source>
        <translation>Kamera 7</translation>
    </message>
    <message>
        <source>Camera 8</source>
        <translation>Kamera 8</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>&amp;Get Image</source>
        <translation>&amp;Bild holen</translation>
    </message>
    <message>
        <source>Error Report</source>
        <translation>Fehlerbericht</translation>
    </message>
    <message>
        <source>Enable Report</source>
        <translation>Bericht an</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Number of Vexos:</source>
        <translation>Anzahl Vexos:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Treiberversion:</translation>
    </message>
    <message>
        <source>Operating System:</source>
        <translation>Betriebssystem:</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
<context>
    <name>OsVersion</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>&amp;About VexoMultipleCameraScan...</source>
        <translation>&amp;Über VexoMultipleCameraScan...</translation>
    </message>
</context>
<context>
    <name>ToolRoutines</name>
    <message>
        <source>This camera requires a new firmware. The upload will take about</source>
        <translation>Diese Kamera braucht eine neue Firmware. Das Hochladen dauert etwa</translation>
    </message>
    <message>
        <source>seconds. Please wait ...</source>
        <translation>Sekunden. Bitte warten ...</translation>
    </message>
</context>
</TS>
