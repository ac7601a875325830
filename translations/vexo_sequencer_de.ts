<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AboutBox</name>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Vexo Sequencer Application Version %1&lt;/p&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Norvane&lt;/p&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Homepage: &lt;a href=&quot;https://www.norvane.example&quot;&gt;https://www.norvane.example&lt;/a&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Application Icons by https://www.norvane.example/icons&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Vexo Sequencer Anwendung Version %1&lt;/p&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Norvane&lt;/p&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Homepage: &lt;a href=&quot;https://www.norvane.example&quot;&gt;https://www.norvane.example&lt;/a&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Anwendungssymbole von https://www.norvane.example/icons&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>About Vexo Sequencer</source>
        <translation>Über Vexo Sequencer</translation>
    </message>
</context>
<context>
    <name>AcquisitionDialog</name>
    <message>
        <source>Acquisition Dialog</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Pixelclock</source>
        <translation>Pixeltakt</translation>
    </message>
    <message>
        <source> MHz</source>
        <translation> MHz</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>max</source>
        <translation>max</translation>
    </message>
    <message>
        <source>Framerate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source> fps</source>
        <translation> B/s</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>Long exposure</source>
        <translation>Langzeitbelichtung</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>FrameRecorder</name>
    <message>
        <source>This system cannot write %1 images (for TIFF install Qt&apos;s image format plugins, qt5-image-formats-plugins).</source>
        <translation>Dieses System kann keine %1-Bilder schreiben (für TIFF die Bildformat-Plugins von Qt installieren, qt5-image-formats-plugins).</translation>
    </message>
    <message>
        <source>Cannot create the folder %1.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Cannot write into the folder %1: %2</source>
        <translation>In den Ordner %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Recording stopped: cannot write %1: %2</source>
        <translation>Aufnahme beendet: %1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>ImageSizeDialog</name>
    <message>
        <source>Image Size Dialog</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>AOI</source>
        <translation>AOI</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Binning</source>
        <translation>Binning</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Subsampling</source>
        <translation>Subsampling</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Vexo Sequencer</source>
        <translation>Vexo Sequencer</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Ereignisse</translation>
    </message>
    <message>
        <source>Camera Image</source>
        <translation>Kamerabild</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Ctrl+Y</source>
        <translation>Ctrl+Y</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Start Sequencer</source>
        <translation>Sequenzer starten</translation>
    </message>
    <message>
        <source>Starts the sequencer mode</source>
        <translation>Startet den Sequenzermodus</translation>
    </message>
    <message>
        <source>Add Set</source>
        <translation>Set hinzufügen</translation>
    </message>
    <message>
        <source>Change Camera</source>
        <translation>Kamera wechseln</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>About Application</source>
        <translation>Über die Anwendung</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message>
        <source>Delete Set</source>
        <translation>Set löschen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Acquisition</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Image Size</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>Save Camera Configuration</source>
        <translation>Kamerakonfiguration speichern</translation>
    </message>
    <message>
        <source>Load Camera Configuration</source>
        <translation>Kamerakonfiguration laden</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Continuius sequencer mode</source>
        <translation>Fortlaufender Sequenzermodus</translation>
    </message>
    <message>
        <source>Trigger</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>Single trigger sequencer mode</source>
        <translation>Sequenzermodus mit Einzeltrigger</translation>
    </message>
    <message>
        <source>Do you want to discard your current Configuration?</source>
        <translation>Möchten Sie die aktuelle Konfiguration verwerfen?</translation>
    </message>
    <message>
        <source>No camera opened</source>
        <translation>Keine Kamera geöffnet</translation>
    </message>
    <message>
        <source>Vexo Sequencer is only supported with Memory mode enabled!</source>
        <translation>Vexo Sequencer funktioniert nur mit eingeschaltetem Speichermodus!</translation>
    </message>
    <message>
        <source>Vexo Sequencer is not supported for this camera model!</source>
        <translation>Vexo Sequencer unterstützt dieses Kameramodell nicht!</translation>
    </message>
    <message>
        <source>%1 opened</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <source>Maximal Number of Sequencer Sets reached.</source>
        <translation>Höchstzahl an Sequenzer-Sets erreicht.</translation>
    </message>
    <message>
        <source>Stop Sequencer</source>
        <translation>Sequenzer anhalten</translation>
    </message>
    <message>
        <source>Please select a property to run the Sequencer.</source>
        <translation>Bitte wählen Sie eine Eigenschaft, um den Sequenzer zu starten.</translation>
    </message>
    <message>
        <source>Camera removed!
Please reconnect the Camera.</source>
        <translation>Kamera entfernt!
Bitte schließen Sie die Kamera wieder an.</translation>
    </message>
    <message>
        <source>Camera reconnected.</source>
        <translation>Kamera wieder angeschlossen.</translation>
    </message>
    <message>
        <source>Extensible Markup Language (*.xml)</source>
        <translation>Extensible Markup Language (*.xml)</translation>
    </message>
    <message>
        <source>Save Configuration to File</source>
        <translation>Konfiguration in Datei speichern</translation>
    </message>
    <message>
        <source>Configuration could not be saved.

Did you remove the Camera?</source>
        <translation>Die Konfiguration konnte nicht gespeichert werden.

Wurde die Kamera entfernt?</translation>
    </message>
    <message>
        <source>Configuration could not be saved.</source>
        <translation>Die Konfiguration konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Load Configuration File</source>
        <translation>Konfigurationsdatei laden</translation>
    </message>
    <message>
        <source>Configuration could not be loaded.</source>
        <translation>Die Konfiguration konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Configuration File (*.ini)</source>
        <translation>Konfigurationsdatei (*.ini)</translation>
    </message>
    <message>
        <source>Save Camera Configuration..</source>
        <translation>Kamerakonfiguration wird gespeichert ..</translation>
    </message>
    <message>
        <source>Loading Camera Configuration..</source>
        <translation>Kamerakonfiguration wird geladen ..</translation>
    </message>
    <message>
        <source>Camera Configuration could not be save!</source>
        <translation>Die Kamerakonfiguration konnte nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>Camera Configuration could not be load!</source>
        <translation>Die Kamerakonfiguration konnte nicht geladen werden!</translation>
    </message>
    <message>
        <source>Set %1 has no next set.</source>
        <translation>Set %1 hat kein nächstes Set.</translation>
    </message>
    <message>
        <source>Set %1 leads to set %2, which no box holds: the camera runs set %2 with its defaults.</source>
        <translation>Set %1 führt zu Set %2, das in keinem Kasten steht: Die Kamera fährt Set %2 mit seinen Voreinstellungen.</translation>
    </message>
    <message>
        <source>Set %1 leads back to set %2, a loop without the start set %3.</source>
        <translation>Set %1 führt zurück zu Set %2, eine Schleife ohne das Start-Set %3.</translation>
    </message>
    <message>
        <source>Set %1 is never reached from the start set %2.</source>
        <translation>Set %1 wird vom Start-Set %2 aus nie erreicht.</translation>
    </message>
    <message>
        <source>The path does not lead through every set and back to the start set:
%1

Start the Sequencer anyway?</source>
        <translation>Der Pfad führt nicht durch jedes Set und zurück zum Start-Set:
%1

Den Sequenzer trotzdem starten?</translation>
    </message>
    <message>
        <source>No camera is open. Choose one with %1.</source>
        <translation>Keine Kamera ist geöffnet. Wählen Sie eine mit %1.</translation>
    </message>
    <message>
        <source>No camera is open.</source>
        <translation>Keine Kamera ist geöffnet.</translation>
    </message>
    <message>
        <source>The sequence has no sets yet. Add one with %1, or load a sequence file with %2.</source>
        <translation>Die Sequenz hat noch keine Sets. Fügen Sie eines mit %1 hinzu, oder laden Sie eine Sequenzdatei mit %2.</translation>
    </message>
    <message>
        <source>The camera image appears here once the sequence runs: %1, then %2 or %3.</source>
        <translation>Das Kamerabild erscheint hier, sobald die Sequenz läuft: %1, dann %2 oder %3.</translation>
    </message>
</context>
<context>
    <name>Properties::AoiOffset</name>
    <message>
        <source>The camera cannot take an offset of %1 px with its present image size (at most %2 px).</source>
        <translation>Die Kamera kann bei ihrer jetzigen Bildgröße keinen Versatz von %1 px annehmen (höchstens %2 px).</translation>
    </message>
</context>
<context>
    <name>Properties::Exposure</name>
    <message>
        <source>The camera cannot expose %1 ms at its present frame rate (at most %2 ms). The sequence runs at %3 frames per second, where it can.</source>
        <translation>Die Kamera kann bei ihrer jetzigen Bildrate nicht %1 ms belichten (höchstens %2 ms). Die Sequenz läuft mit %3 Bildern pro Sekunde, bei denen sie es kann.</translation>
    </message>
</context>
<context>
    <name>Properties::Flash</name>
    <message>
        <source>Mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>Verzögerung</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Low Active</source>
        <translation>Low-aktiv</translation>
    </message>
    <message>
        <source>High Active</source>
        <translation>High-aktiv</translation>
    </message>
    <message>
        <source>Const. Low</source>
        <translation>Dauernd Low</translation>
    </message>
    <message>
        <source>Const. High</source>
        <translation>Dauernd High</translation>
    </message>
</context>
<context>
    <name>Properties::Gain</name>
    <message>
        <source>Master</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
</context>
<context>
    <name>Properties::Path</name>
    <message>
        <source>Sequencer path</source>
        <translation>Sequenzerpfad</translation>
    </message>
    <message>
        <source>Selector</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Trigger source</source>
        <translation>Triggerquelle</translation>
    </message>
    <message>
        <source>Set Next</source>
        <translation>Nächstes Set</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Frame End</source>
        <translation>Bildende</translation>
    </message>
    <message>
        <source>Frame Start</source>
        <translation>Bildanfang</translation>
    </message>
    <message>
        <source>Exposure End</source>
        <translation>Belichtungsende</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>RecordingController</name>
    <message>
        <source>Folder for Recordings</source>
        <translation>Ordner für Aufnahmen</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Write every frame of the run into a folder</source>
        <translation>Jedes Bild des Laufs in einen Ordner schreiben</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>TIFF (uncompressed)</source>
        <translation>TIFF (unkomprimiert)</translation>
    </message>
    <message>
        <source>Recording Format</source>
        <translation>Aufnahmeformat</translation>
    </message>
    <message>
        <source>Vexo Sequencer</source>
        <translation>Vexo Sequencer</translation>
    </message>
    <message>
        <source>Recording ended: %1 frames written, %2 dropped, %3 failed of %4 captured</source>
        <translation>Aufnahme beendet: %1 Bilder geschrieben, %2 verworfen, %3 fehlgeschlagen von %4 aufgenommenen</translation>
    </message>
    <message>
        <source>Of %1 frames captured, %2 were written, %3 dropped and %4 not written because of the error.</source>
        <translation>Von %1 aufgenommenen Bildern wurden %2 geschrieben, %3 verworfen und %4 wegen des Fehlers nicht geschrieben.</translation>
    </message>
    <message>
        <source>Recording: %1 frames written, %2 dropped, %3 failed</source>
        <translation>Aufnahme: %1 Bilder geschrieben, %2 verworfen, %3 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Writing the recording: %1 frames left (%2 written, %3 dropped, %4 failed)</source>
        <translation>Aufnahme wird geschrieben: noch %1 Bilder (%2 geschrieben, %3 verworfen, %4 fehlgeschlagen)</translation>
    </message>
</context>
<context>
    <name>SequenceDocument</name>
    <message>
        <source>Recent Files</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Vexo Sequencer</source>
        <translation>Vexo Sequencer</translation>
    </message>
</context>
<context>
    <name>SequencerFeatures</name>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>AOI Offset X</source>
        <translation>AOI-Versatz X</translation>
    </message>
    <message>
        <source>AOI Offset Y</source>
        <translation>AOI-Versatz Y</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>Blitz</translation>
    </message>
</context>
<context>
    <name>SequencerSet</name>
    <message>
        <source>Set %1</source>
        <translation>Set %1</translation>
    </message>
    <message>
        <source>Set %1, %2</source>
        <translation>Set %1, %2</translation>
    </message>
    <message>
        <source>Set %1, %2, %3</source>
        <translation>Set %1, %2, %3</translation>
    </message>
</context>
<context>
    <name>SetPreview</name>
    <message>
        <source>No image yet</source>
        <translation>Noch kein Bild</translation>
    </message>
    <message>
        <source>Mean brightness %1</source>
        <translation>Mittlere Helligkeit %1</translation>
    </message>
    <message>
        <source>Saturated %1 %, black %2 %</source>
        <translation>Gesättigt %1 %, schwarz %2 %</translation>
    </message>
</context>
<context>
    <name>SetPreviewController</name>
    <message>
        <source>Set Previews</source>
        <translation>Set-Vorschau</translation>
    </message>
    <message>
        <source>Show the last image of each set in its box</source>
        <translation>Das letzte Bild jedes Sets in seinem Kasten zeigen</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
</context>
<context>
    <name>VexoCameraDialog</name>
    <message>
        <source>Select Camera</source>
        <translation>Kamera auswählen</translation>
    </message>
    <message>
        <source>No camera selected.</source>
        <translation>Keine Kamera ausgewählt.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Camera is already in use.</source>
        <translation>Die Kamera wird bereits verwendet.</translation>
    </message>
</context>
<context>
    <name>VexoCameraListModel</name>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Verfügbar</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Dev. ID</source>
        <translation>Geräte-ID</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Ser. No</source>
        <translation>Seriennr.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Edits and runs the sequencer sets of a camera.</source>
        <translation>Bearbeitet und startet die Sequenzer-Sets einer Kamera.</translation>
    </message>
    <message>
        <source>Open the camera with this device id without asking.</source>
        <translation>Die Kamera mit dieser Geräte-ID ohne Rückfrage öffnen.</translation>
    </message>
    <message>
        <source>device id</source>
        <translation>Geräte-ID</translation>
    </message>
    <message>
        <source>VexoSequencer: --camera: &quot;%1&quot; is not a device id (a whole number from 1 to %2).</source>
        <translation>VexoSequencer: --camera: &quot;%1&quot; ist keine Geräte-ID (eine ganze Zahl von 1 bis %2).</translation>
    </message>
</context>
</TS>
