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
    <name>CVexoPixelPeekDlg</name>
    <message>
        <source>ERROR: Cannot open Vexo camera!</source>
        <translation>FEHLER: Die Vexo-Kamera lässt sich nicht öffnen!</translation>
    </message>
    <message>
        <source>ERROR in CamSetColorModeGUI().
Invalid color mode.</source>
        <translation>FEHLER in CamSetColorModeGUI().
Ungültiger Farbmodus.</translation>
    </message>
    <message>
        <source>ERROR: Frame transfer failed!</source>
        <translation>FEHLER: Bildübertragung fehlgeschlagen!</translation>
    </message>
    <message>
        <source>INFO: Camera reconnected!</source>
        <translation>INFO: Kamera wieder angeschlossen!</translation>
    </message>
    <message>
        <source>ERROR: Camera disconnected!</source>
        <translation>FEHLER: Kamera getrennt!</translation>
    </message>
</context>
<context>
    <name>ColorModes</name>
    <message>
        <source>RGB32 color</source>
        <translation>RGB32 Farbe</translation>
    </message>
    <message>
        <source>RGB16 color</source>
        <translation>RGB16 Farbe</translation>
    </message>
    <message>
        <source>RGB15 color</source>
        <translation>RGB15 Farbe</translation>
    </message>
    <message>
        <source>Raw Bayer</source>
        <translation>Raw Bayer</translation>
    </message>
    <message>
        <source>UYVY color</source>
        <translation>UYVY Farbe</translation>
    </message>
</context>
<context>
    <name>PixelPeekDialog</name>
    <message>
        <source>&amp;Acquire</source>
        <translation>&amp;Aufnehmen</translation>
    </message>
    <message>
        <source>&amp;Load Parameters</source>
        <translation>Parameter &amp;laden</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Mouse position:</source>
        <translation>Mausposition:</translation>
    </message>
    <message>
        <source>Pixel value:</source>
        <translation>Pixelwert:</translation>
    </message>
    <message>
        <source>Pixel Peek</source>
        <translation>Pixelanzeige</translation>
    </message>
    <message>
        <source>Image Properties</source>
        <translation>Bildeigenschaften</translation>
    </message>
    <message>
        <source>Camera Control</source>
        <translation>Kamerasteuerung</translation>
    </message>
    <message>
        <source>Y8 monochrome</source>
        <translation>Y8 monochrom</translation>
    </message>
    <message>
        <source>RGB24 color</source>
        <translation>RGB24 Farbe</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Breite:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Höhe:</translation>
    </message>
    <message>
        <source>Pitch:</source>
        <translation>Pitch:</translation>
    </message>
    <message>
        <source>Size [kByte]:</source>
        <translation>Größe [kByte]:</translation>
    </message>
    <message>
        <source>Bits/Pixel:</source>
        <translation>Bits/Pixel:</translation>
    </message>
    <message>
        <source>Pointer to buffer:</source>
        <translation>Zeiger auf Puffer:</translation>
    </message>
    <message>
        <source>Pointer to pixel:</source>
        <translation>Zeiger auf Pixel:</translation>
    </message>
    <message>
        <source>Pixel Peek:</source>
        <translation>Pixelanzeige:</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Automation initialization failed.  Make sure that a D-Bus session bus is running (DBUS_SESSION_BUS_ADDRESS).</source>
        <translation>Die Automatisierung konnte nicht starten.  Stellen Sie sicher, dass ein D-Bus-Sitzungsbus läuft (DBUS_SESSION_BUS_ADDRESS).</translation>
    </message>
    <message>
        <source>&amp;About VexoPixelPeek...</source>
        <translation>&amp;Über VexoPixelPeek...</translation>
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
