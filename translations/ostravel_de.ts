<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BuildMessages</name>
    <message>
        <source>Track does not have any tunnels!</source>
        <translation>Die Strecke hat keine Tunnel!</translation>
    </message>
    <message>
        <source>Notice!</source>
        <translation>Hinweis!</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>No track is loaded.</source>
        <translation>Keine Strecke geladen.</translation>
    </message>
    <message>
        <source>%1: no tunnelled segments</source>
        <translation>%1: keine Tunnelsegmente</translation>
    </message>
    <message>
        <source>%1: %2 in %3</source>
        <translation>%1: %2 in %3</translation>
    </message>
    <message>
        <source>%1 tunnelled segment</source>
        <translation>%1 Tunnelsegment</translation>
    </message>
    <message>
        <source>%1 tunnelled segments</source>
        <translation>%1 Tunnelsegmente</translation>
    </message>
    <message>
        <source>%1 run</source>
        <translation>%1 Abschnitt</translation>
    </message>
    <message>
        <source>%1 runs</source>
        <translation>%1 Abschnitten</translation>
    </message>
    <message>
        <source> (the track cannot be traced)</source>
        <translation> (die Strecke lässt sich nicht nachzeichnen)</translation>
    </message>
    <message>
        <source>glTF binary</source>
        <translation>glTF binär</translation>
    </message>
    <message>
        <source>glTF</source>
        <translation>glTF</translation>
    </message>
    <message>
        <source>OBJ</source>
        <translation>OBJ</translation>
    </message>
    <message>
        <source>The tunnel was built.</source>
        <translation>Der Tunnel wurde gebaut.</translation>
    </message>
    <message>
        <source>3DS object: %1</source>
        <translation>3DS-Objekt: %1</translation>
    </message>
    <message>
        <source>%1 object</source>
        <translation>%1 Objekt</translation>
    </message>
    <message>
        <source>%1 objects</source>
        <translation>%1 Objekte</translation>
    </message>
    <message>
        <source>%1 face</source>
        <translation>%1 Fläche</translation>
    </message>
    <message>
        <source>%1 faces</source>
        <translation>%1 Flächen</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>Texture: %1, copied beside it from %2</source>
        <translation>Textur: %1, daneben kopiert aus %2</translation>
    </message>
    <message>
        <source>Track: %1</source>
        <translation>Strecke: %1</translation>
    </message>
    <message>
        <source>The track as it was: %1</source>
        <translation>Die Strecke, wie sie war: %1</translation>
    </message>
    <message>
        <source>The %1 file could not be written: %2</source>
        <translation>Die %1-Datei konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The tunnel shape has no nodes: there is nothing to sweep.</source>
        <translation>Die Tunnelform hat keine Knoten: Es gibt nichts zu bauen.</translation>
    </message>
    <message>
        <source>The tunnel cannot be built: the track cannot be traced.</source>
        <translation>Der Tunnel kann nicht gebaut werden: Die Strecke lässt sich nicht nachzeichnen.</translation>
    </message>
    <message>
        <source>The tunnel cannot be built; nothing was written.</source>
        <translation>Der Tunnel kann nicht gebaut werden; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The 3DS object could not be written.</source>
        <translation>Das 3DS-Objekt konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The track could not be written.</source>
        <translation>Die Strecke konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Another Ostravel process kept the track busy for too long; nothing was written.</source>
        <translation>Ein anderer Ostravel-Prozess hat die Strecke zu lange belegt; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The track could no longer be read; nothing was written.</source>
        <translation>Die Strecke ließ sich nicht mehr lesen; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The 3DS object was written: %1</source>
        <translation>Das 3DS-Objekt wurde geschrieben: %1</translation>
    </message>
    <message>
        <source>Building the tunnel mesh</source>
        <translation>Das Tunnelnetz wird gebaut</translation>
    </message>
    <message>
        <source>Writing the 3DS file</source>
        <translation>Die 3DS-Datei wird geschrieben</translation>
    </message>
    <message>
        <source>Writing the track</source>
        <translation>Die Strecke wird geschrieben</translation>
    </message>
    <message>
        <source>Waiting for another Ostravel process to finish with the track</source>
        <translation>Warten, bis ein anderer Ostravel-Prozess die Strecke freigibt</translation>
    </message>
    <message>
        <source>Replace Texture?</source>
        <translation>Textur ersetzen?</translation>
    </message>
    <message>
        <source>A different file of the texture&apos;s name is already in the 3DS file&apos;s folder. Replace it with the chosen texture?</source>
        <translation>Im Ordner der 3DS-Datei liegt bereits eine andere Datei mit dem Namen der Textur. Soll sie durch die gewählte Textur ersetzt werden?</translation>
    </message>
    <message>
        <source>The track was not changed.</source>
        <translation>Die Strecke wurde nicht geändert.</translation>
    </message>
    <message>
        <source>Writing the other formats</source>
        <translation>Die anderen Formate werden geschrieben</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stopping the build; every file stays as it was...</source>
        <translation>Der Bau wird abgebrochen; jede Datei bleibt, wie sie war...</translation>
    </message>
    <message>
        <source>The build does not write over it; nothing was written. Choose another name.</source>
        <translation>Der Bau schreibt nicht darüber; es wurde nichts geschrieben. Wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Windows cannot hold the name of the texture %1, and the tracks and their scenery are used on Windows. Nothing was written; choose a picture of another name.</source>
        <translation>Windows kann den Namen der Textur %1 nicht aufnehmen, und die Strecken und ihre Szenerie werden unter Windows verwendet. Es wurde nichts geschrieben; wählen Sie ein Bild mit einem anderen Namen.</translation>
    </message>
    <message>
        <source>The texture %1 is no picture the build can use (a PNG, JPEG or BMP file, whole and not too large). Nothing was written; choose another picture.</source>
        <translation>Die Textur %1 ist kein Bild, das der Bau verwenden kann (eine vollständige und nicht zu große PNG-, JPEG- oder BMP-Datei). Es wurde nichts geschrieben; wählen Sie ein anderes Bild.</translation>
    </message>
</context>
<context>
    <name>FileWords</name>
    <message>
        <source>no file</source>
        <translation>keine Datei</translation>
    </message>
    <message>
        <source>an empty file</source>
        <translation>eine leere Datei</translation>
    </message>
    <message>
        <source>a track file</source>
        <translation>eine Streckendatei</translation>
    </message>
    <message>
        <source>a tunnel shape</source>
        <translation>eine Tunnelform</translation>
    </message>
    <message>
        <source>a 3DS file</source>
        <translation>eine 3DS-Datei</translation>
    </message>
    <message>
        <source>a glTF file</source>
        <translation>eine glTF-Datei</translation>
    </message>
    <message>
        <source>an OBJ file</source>
        <translation>eine OBJ-Datei</translation>
    </message>
    <message>
        <source>a material library</source>
        <translation>eine Materialbibliothek</translation>
    </message>
    <message>
        <source>a PNG picture</source>
        <translation>ein PNG-Bild</translation>
    </message>
    <message>
        <source>a picture</source>
        <translation>ein Bild</translation>
    </message>
    <message>
        <source>not a file</source>
        <translation>keine Datei</translation>
    </message>
    <message>
        <source>a file that cannot be read</source>
        <translation>eine Datei, die sich nicht lesen lässt</translation>
    </message>
    <message>
        <source>a file of another kind</source>
        <translation>eine Datei anderer Art</translation>
    </message>
    <message>
        <source>a file</source>
        <translation>eine Datei</translation>
    </message>
    <message>
        <source>%1 is %2</source>
        <translation>%1 ist %2</translation>
    </message>
    <message>
        <source>%1 leads to %2, %3</source>
        <translation>%1 verweist auf %2, %3</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 is already there. Replace it?</source>
        <translation>%1 ist bereits vorhanden. Ersetzen?</translation>
    </message>
    <message>
        <source>These files are already there:
%1

Replace them?</source>
        <translation>Diese Dateien sind bereits vorhanden:
%1

Ersetzen?</translation>
    </message>
    <message>
        <source>Replace Files?</source>
        <translation>Dateien ersetzen?</translation>
    </message>
    <message>
        <source>Windows cannot hold the name %1, and the tracks and their scenery are used on Windows. Nothing was written; choose another name.</source>
        <translation>Windows kann den Namen %1 nicht aufnehmen, und die Strecken und ihre Szenerie werden unter Windows verwendet. Es wurde nichts geschrieben; wählen Sie einen anderen Namen.</translation>
    </message>
</context>
<context>
    <name>MainActions</name>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>New Tunnel Shape</source>
        <translation>Neue Tunnelform</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Open Tunnel Shape...</source>
        <translation>Tunnelform öffnen...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save Tunnel Shape...</source>
        <translation>Tunnelform speichern...</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Save Tunnel Shape As...</source>
        <translation>Tunnelform speichern unter...</translation>
    </message>
    <message>
        <source>&amp;Make 3DS Object for Track...</source>
        <translation>3DS-Objekt für Strecke &amp;erstellen...</translation>
    </message>
    <message>
        <source>Make 3DS Object for Track...</source>
        <translation>3DS-Objekt für Strecke erstellen...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Quit Ostravel</source>
        <translation>Ostravel beenden</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Insert Node</source>
        <translation>Knoten &amp;einfügen</translation>
    </message>
    <message>
        <source>Insert Node</source>
        <translation>Knoten einfügen</translation>
    </message>
    <message>
        <source>&amp;Delete Node</source>
        <translation>Knoten &amp;löschen</translation>
    </message>
    <message>
        <source>Delete Node</source>
        <translation>Knoten löschen</translation>
    </message>
    <message>
        <source>&amp;Mirror Tunnel</source>
        <translation>Tunnel &amp;spiegeln</translation>
    </message>
    <message>
        <source>Mirror Tunnel</source>
        <translation>Tunnel spiegeln</translation>
    </message>
    <message>
        <source>&amp;Flip Tunnel</source>
        <translation>Tunnel &amp;umdrehen</translation>
    </message>
    <message>
        <source>Flip Tunnel</source>
        <translation>Tunnel umdrehen</translation>
    </message>
    <message>
        <source>Pre-Shape - &amp;Box</source>
        <translation>Vorform - &amp;Kasten</translation>
    </message>
    <message>
        <source>Pre-Shape - Box</source>
        <translation>Vorform - Kasten</translation>
    </message>
    <message>
        <source>Pre-Shape - &amp;Rounded</source>
        <translation>Vorform - &amp;Gerundet</translation>
    </message>
    <message>
        <source>Pre-Shape - Rounded</source>
        <translation>Vorform - Gerundet</translation>
    </message>
    <message>
        <source>Show I&amp;nside Nodes</source>
        <translation>&amp;Innere Knoten zeigen</translation>
    </message>
    <message>
        <source>Show Inside Nodes</source>
        <translation>Innere Knoten zeigen</translation>
    </message>
    <message>
        <source>Show O&amp;utside Nodes</source>
        <translation>Ä&amp;ußere Knoten zeigen</translation>
    </message>
    <message>
        <source>Show Outside Nodes</source>
        <translation>Äußere Knoten zeigen</translation>
    </message>
    <message>
        <source>S&amp;nap to the Interval</source>
        <translation>Am &amp;Raster einrasten</translation>
    </message>
    <message>
        <source>Snap</source>
        <translation>Einrasten</translation>
    </message>
    <message>
        <source>D&amp;eselect</source>
        <translation>Auswahl &amp;aufheben</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Show &amp;All</source>
        <translation>&amp;Alles zeigen</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Alles zeigen</translation>
    </message>
    <message>
        <source>&amp;Reset View</source>
        <translation>Ansicht &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>Reset Default Zoom</source>
        <translation>Standardvergrößerung wiederherstellen</translation>
    </message>
    <message>
        <source>Ostravel &amp;User Guide</source>
        <translation>Ostravel-&amp;Handbuch</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>Handbuch</translation>
    </message>
    <message>
        <source>&amp;About Ostravel</source>
        <translation>&amp;Über Ostravel</translation>
    </message>
    <message>
        <source>About Ostravel</source>
        <translation>Über Ostravel</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Wiederholen: %1</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Wiederholen: %1</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Recent &amp;Tracks</source>
        <translation>Zuletzt verwendete S&amp;trecken</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Werkzeuge</translation>
    </message>
</context>
<context>
    <name>OtherFormats</name>
    <message>
        <source>3DStudioMax Files (*.3ds)</source>
        <translation>3DStudioMax-Dateien (*.3ds)</translation>
    </message>
    <message>
        <source>3DStudioMax Files, with a glTF binary file (.glb) beside (*.3ds)</source>
        <translation>3DStudioMax-Dateien, daneben eine binäre glTF-Datei (.glb) (*.3ds)</translation>
    </message>
    <message>
        <source>3DStudioMax Files, with a glTF file (.gltf) beside (*.3ds)</source>
        <translation>3DStudioMax-Dateien, daneben eine glTF-Datei (.gltf) (*.3ds)</translation>
    </message>
    <message>
        <source>3DStudioMax Files, with a Wavefront OBJ file (.obj, .mtl) beside (*.3ds)</source>
        <translation>3DStudioMax-Dateien, daneben eine Wavefront-OBJ-Datei (.obj, .mtl) (*.3ds)</translation>
    </message>
</context>
<context>
    <name>PreviewWindow</name>
    <message>
        <source>Tunnel Preview</source>
        <translation>Tunnelvorschau</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Show the whole track (F)</source>
        <translation>Die ganze Strecke zeigen (F)</translation>
    </message>
    <message>
        <source>Ride</source>
        <translation>Fahren</translation>
    </message>
    <message>
        <source>Ride along the track (R)</source>
        <translation>Die Strecke entlangfahren (R)</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Ride speed</source>
        <translation>Fahrgeschwindigkeit</translation>
    </message>
    <message>
        <source>Where the ride is on the track (Left and Right step, Page Up and Page Down go by segments)</source>
        <translation>Wo die Fahrt auf der Strecke ist (Links und Rechts gehen schrittweise, Bild auf und Bild ab segmentweise)</translation>
    </message>
    <message>
        <source>Ride position</source>
        <translation>Fahrposition</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Tunnel the segments the track file flags</source>
        <translation>Die Segmente untertunneln, die die Streckendatei markiert</translation>
    </message>
</context>
<context>
    <name>ReadErrors</name>
    <message>
        <source>There is no track file “%1”.</source>
        <translation>Es gibt keine Streckendatei „%1“.</translation>
    </message>
    <message>
        <source>The track “%1” cannot be read.</source>
        <translation>Die Strecke „%1“ lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>“%1”: this is not a Kavrondo track.</source>
        <translation>„%1“: Das ist keine Kavrondo-Strecke.</translation>
    </message>
    <message>
        <source>The track “%1” cannot be opened: the file ends before the track is complete.</source>
        <translation>Die Strecke „%1“ lässt sich nicht öffnen: Die Datei endet, bevor die Strecke vollständig ist.</translation>
    </message>
    <message>
        <source>The track “%1” cannot be opened: the file is damaged.</source>
        <translation>Die Strecke „%1“ lässt sich nicht öffnen: Die Datei ist beschädigt.</translation>
    </message>
    <message>
        <source>“%1” is too large to be a track.</source>
        <translation>„%1“ ist zu groß für eine Strecke.</translation>
    </message>
    <message>
        <source>The track “%1” cannot be opened.</source>
        <translation>Die Strecke „%1“ lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>There is no tunnel shape file “%1”.</source>
        <translation>Es gibt keine Tunnelform-Datei „%1“.</translation>
    </message>
    <message>
        <source>The tunnel shape “%1” cannot be read.</source>
        <translation>Die Tunnelform „%1“ lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>“%1”: this is not a tunnel shape.</source>
        <translation>„%1“: Das ist keine Tunnelform.</translation>
    </message>
    <message>
        <source>The tunnel shape “%1” cannot be opened: the file ends before its last node.</source>
        <translation>Die Tunnelform „%1“ lässt sich nicht öffnen: Die Datei endet vor ihrem letzten Knoten.</translation>
    </message>
    <message>
        <source>The tunnel shape “%1” cannot be opened: the file is damaged.</source>
        <translation>Die Tunnelform „%1“ lässt sich nicht öffnen: Die Datei ist beschädigt.</translation>
    </message>
    <message>
        <source>“%1” is too large to be a tunnel shape.</source>
        <translation>„%1“ ist zu groß für eine Tunnelform.</translation>
    </message>
    <message>
        <source>The tunnel shape “%1” cannot be opened.</source>
        <translation>Die Tunnelform „%1“ lässt sich nicht öffnen.</translation>
    </message>
</context>
<context>
    <name>TunnelSettingsDialog</name>
    <message>
        <source>3DS Tunnel Settings...</source>
        <translation>3DS-Tunneleinstellungen...</translation>
    </message>
    <message>
        <source>Tunnel Settings</source>
        <translation>Tunneleinstellungen</translation>
    </message>
    <message>
        <source>Tunnel Color</source>
        <translation>Tunnelfarbe</translation>
    </message>
    <message>
        <source>Choose the tunnel&apos;s colour (Space)</source>
        <translation>Die Farbe des Tunnels wählen (Leertaste)</translation>
    </message>
    <message>
        <source>Tunnel Curvature Detail</source>
        <translation>Krümmungsdetail des Tunnels</translation>
    </message>
    <message>
        <source>Tunnel Transparency</source>
        <translation>Tunneltransparenz</translation>
    </message>
    <message>
        <source>Double-Sided Faces</source>
        <translation>Doppelseitige Flächen</translation>
    </message>
    <message>
        <source>It&apos;s an option, but it&apos;s not recommended!</source>
        <translation>Es ist möglich, aber nicht empfohlen!</translation>
    </message>
    <message>
        <source>Track Modifications</source>
        <translation>Änderungen an der Strecke</translation>
    </message>
    <message>
        <source>Remove Tunnel Flags</source>
        <translation>Tunnelmarkierungen entfernen</translation>
    </message>
    <message>
        <source>Dim Tunneled Segment Colors</source>
        <translation>Farben der Tunnelsegmente abdunkeln</translation>
    </message>
    <message>
        <source>Dim by</source>
        <translation>Abdunkeln um</translation>
    </message>
    <message>
        <source>Place the Object in My Track for Me</source>
        <translation>Das Objekt für mich in die Strecke setzen</translation>
    </message>
    <message>
        <source>Note: Any track modification will require that the track be re-saved.  It is highly recommended that you have a back-up copy of the track file.</source>
        <translation>Hinweis: Jede Änderung an der Strecke erfordert, dass die Strecke neu gespeichert wird. Es wird dringend empfohlen, eine Sicherungskopie der Streckendatei zu haben.</translation>
    </message>
    <message>
        <source>Preview...</source>
        <translation>Vorschau...</translation>
    </message>
    <message>
        <source>Make</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Extreme</source>
        <translation>Extrem</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Gering</translation>
    </message>
    <message>
        <source>How finely the tunnel follows the curves of the track</source>
        <translation>Wie fein der Tunnel den Kurven der Strecke folgt</translation>
    </message>
</context>
<context>
    <name>WallsAndTexturePanel</name>
    <message>
        <source>Walls and Texture</source>
        <translation>Wände und Textur</translation>
    </message>
    <message>
        <source>Smooth Walls</source>
        <translation>Glatte Wände</translation>
    </message>
    <message>
        <source>Shade the walls round where the cross-section bends gently</source>
        <translation>Die Wände dort rund schattieren, wo der Querschnitt sanft abknickt</translation>
    </message>
    <message>
        <source>Up to:</source>
        <translation>Bis:</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>Corners of the cross-section sharper than this stay sharp</source>
        <translation>Ecken des Querschnitts, die schärfer sind, bleiben scharf</translation>
    </message>
    <message>
        <source>Smooth up to</source>
        <translation>Glätten bis</translation>
    </message>
    <message>
        <source>Texture picture</source>
        <translation>Texturbild</translation>
    </message>
    <message>
        <source>Texture...</source>
        <translation>Textur...</translation>
    </message>
    <message>
        <source>Choose a picture (PNG, JPEG or BMP) for the walls</source>
        <translation>Ein Bild (PNG, JPEG oder BMP) für die Wände wählen</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Walls in the tunnel colour, without a picture</source>
        <translation>Wände in der Tunnelfarbe, ohne Bild</translation>
    </message>
    <message>
        <source>No texture</source>
        <translation>Keine Textur</translation>
    </message>
    <message>
        <source>Around (U):</source>
        <translation>Ringsum (U):</translation>
    </message>
    <message>
        <source>Metres of wall, around the cross-section, that the picture covers once</source>
        <translation>Meter Wand rings um den Querschnitt, die das Bild einmal bedeckt</translation>
    </message>
    <message>
        <source>Texture repeat around (U)</source>
        <translation>Texturwiederholung ringsum (U)</translation>
    </message>
    <message>
        <source>Along (V):</source>
        <translation>Entlang (V):</translation>
    </message>
    <message>
        <source>Metres of track that the picture covers once</source>
        <translation>Meter Strecke, die das Bild einmal bedeckt</translation>
    </message>
    <message>
        <source>Texture repeat along (V)</source>
        <translation>Texturwiederholung entlang (V)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Ostravel opens tracks (.kvtrack) and tunnel shapes (.kvts) only.</source>
        <translation>Ostravel öffnet nur Strecken (.kvtrack) und Tunnelformen (.kvts).</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
</context>
<context>
    <name>ostravel::ColourSwatch</name>
    <message>
        <source>Red %1, green %2, blue %3</source>
        <translation>Rot %1, Grün %2, Blau %3</translation>
    </message>
</context>
<context>
    <name>ostravel::MainWindow</name>
    <message>
        <source>Save changes to the tunnel shape?</source>
        <translation>Änderungen an der Tunnelform speichern?</translation>
    </message>
    <message>
        <source>Unsaved Changes</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <source>Click to add a node; drag a point to move it; right-drag to pan</source>
        <translation>Klicken fügt einen Knoten hinzu; Ziehen verschiebt einen Punkt; Ziehen mit rechts verschiebt die Ansicht</translation>
    </message>
    <message>
        <source>Snap Interval</source>
        <translation>Rasterabstand</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>%1 (unsaved changes)</source>
        <translation>%1 (ungespeicherte Änderungen)</translation>
    </message>
    <message>
        <source>1 node</source>
        <translation>1 Knoten</translation>
    </message>
    <message>
        <source>%1 nodes</source>
        <translation>%1 Knoten</translation>
    </message>
    <message>
        <source>No node selected</source>
        <translation>Kein Knoten ausgewählt</translation>
    </message>
    <message>
        <source>Node %1, outside point at x %2, y %3</source>
        <translation>Knoten %1, äußerer Punkt bei x %2, y %3</translation>
    </message>
    <message>
        <source>Node %1, inside point at x %2, y %3</source>
        <translation>Knoten %1, innerer Punkt bei x %2, y %3</translation>
    </message>
    <message>
        <source>The user guide cannot be found.</source>
        <translation>Das Handbuch ist nicht zu finden.</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>Ostravel %1

Builds tunnel scenery for roller-coaster tracks of the Kavrondo simulator: it sweeps a tunnel cross-section along a track&apos;s tunnelled segments into a 3DS object.

Licence: GNU General Public License, version 3 or later (GPL-3.0-or-later).</source>
        <translation>Ostravel %1

Baut Tunnelszenerie für Achterbahnstrecken des Kavrondo-Simulators: Es führt einen Tunnelquerschnitt an den Tunnelsegmenten einer Strecke entlang und macht daraus ein 3DS-Objekt.

Lizenz: GNU General Public License, Version 3 oder später (GPL-3.0-or-later).</translation>
    </message>
    <message>
        <source>About Ostravel</source>
        <translation>Über Ostravel</translation>
    </message>
    <message>
        <source>Insert Node</source>
        <translation>Knoten einfügen</translation>
    </message>
    <message>
        <source>Delete Node</source>
        <translation>Knoten löschen</translation>
    </message>
    <message>
        <source>Mirror Tunnel</source>
        <translation>Tunnel spiegeln</translation>
    </message>
    <message>
        <source>Flip Tunnel</source>
        <translation>Tunnel umdrehen</translation>
    </message>
    <message>
        <source>Add Node</source>
        <translation>Knoten hinzufügen</translation>
    </message>
    <message>
        <source>Move Point</source>
        <translation>Punkt verschieben</translation>
    </message>
    <message>
        <source>New Tunnel Shape</source>
        <translation>Neue Tunnelform</translation>
    </message>
    <message>
        <source>Pre-Shape - Rounded</source>
        <translation>Vorform - Gerundet</translation>
    </message>
    <message>
        <source>Pre-Shape - Box</source>
        <translation>Vorform - Kasten</translation>
    </message>
    <message>
        <source>Open Tunnel Shape...</source>
        <translation>Tunnelform öffnen...</translation>
    </message>
    <message>
        <source>Open Tunnel Shape</source>
        <translation>Tunnelform öffnen</translation>
    </message>
    <message>
        <source>Save Tunnel Shape As...</source>
        <translation>Tunnelform speichern unter...</translation>
    </message>
    <message>
        <source>The tunnel shape could not be saved as “%1”.</source>
        <translation>Die Tunnelform konnte nicht als „%1“ gespeichert werden.</translation>
    </message>
    <message>
        <source>Open Track File...</source>
        <translation>Streckendatei öffnen...</translation>
    </message>
    <message>
        <source>No recent tunnel shapes</source>
        <translation>Keine zuletzt geöffneten Tunnelformen</translation>
    </message>
    <message>
        <source>No recent tracks</source>
        <translation>Keine zuletzt verwendeten Strecken</translation>
    </message>
    <message>
        <source>KVTS Tunnel Shapes (*.kvts)</source>
        <translation>KVTS-Tunnelformen (*.kvts)</translation>
    </message>
    <message>
        <source>Kavrondo Track Files (*.kvtrack)</source>
        <translation>Kavrondo-Streckendateien (*.kvtrack)</translation>
    </message>
    <message>
        <source>A tunnel shape is not saved over it; nothing was written. Choose another name.</source>
        <translation>Eine Tunnelform wird nicht darüber gespeichert; es wurde nichts geschrieben. Wählen Sie einen anderen Namen.</translation>
    </message>
</context>
<context>
    <name>ostravel::MouseReadOut</name>
    <message>
        <source>Mouse x</source>
        <translation>Maus x</translation>
    </message>
    <message>
        <source>Mouse y</source>
        <translation>Maus y</translation>
    </message>
    <message>
        <source>Mouse position in shape units</source>
        <translation>Mausposition in Formeinheiten</translation>
    </message>
</context>
<context>
    <name>ostravel::PreviewGlWidget</name>
    <message>
        <source>Tunnel preview</source>
        <translation>Tunnelvorschau</translation>
    </message>
    <message>
        <source>The tunnel on its track: drag to orbit, right-drag to pan, the wheel zooms; a click on a segment&apos;s centre line tunnels it or not</source>
        <translation>Der Tunnel auf seiner Strecke: Ziehen dreht, Ziehen mit rechts verschiebt, das Mausrad zoomt; ein Klick auf die Mittellinie eines Segments untertunnelt es oder nicht</translation>
    </message>
</context>
<context>
    <name>ostravel::PreviewWindow</name>
    <message>
        <source>%1 units/s</source>
        <translation>%1 Einheiten/s</translation>
    </message>
    <message>
        <source>Segment %1, %2%</source>
        <translation>Segment %1, %2 %</translation>
    </message>
    <message>
        <source>No track</source>
        <translation>Keine Strecke</translation>
    </message>
    <message>
        <source>Pause the ride (Space)</source>
        <translation>Die Fahrt anhalten (Leertaste)</translation>
    </message>
    <message>
        <source>Play the ride (Space)</source>
        <translation>Die Fahrt abspielen (Leertaste)</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>No tunnelled segments. Click a segment&apos;s centre line to tunnel it.</source>
        <translation>Keine Tunnelsegmente. Ein Klick auf die Mittellinie eines Segments untertunnelt es.</translation>
    </message>
    <message>
        <source>1 segment</source>
        <translation>1 Segment</translation>
    </message>
    <message>
        <source>%1 segments</source>
        <translation>%1 Segmente</translation>
    </message>
    <message>
        <source>1 run</source>
        <translation>1 Abschnitt</translation>
    </message>
    <message>
        <source>%1 runs</source>
        <translation>%1 Abschnitten</translation>
    </message>
    <message>
        <source>Tunnels: %1 (%2 in %3). Click a segment&apos;s centre line to tunnel it or not.</source>
        <translation>Tunnel: %1 (%2 in %3). Ein Klick auf die Mittellinie eines Segments untertunnelt es oder nicht.</translation>
    </message>
</context>
<context>
    <name>ostravel::ShapeEditorWidget</name>
    <message>
        <source>Tunnel shape</source>
        <translation>Tunnelform</translation>
    </message>
    <message>
        <source>The tunnel&apos;s cross-section: click to add a node, drag a point to move it, right-drag to pan</source>
        <translation>Der Querschnitt des Tunnels: Klicken fügt einen Knoten hinzu, Ziehen verschiebt einen Punkt, Ziehen mit rechts verschiebt die Ansicht</translation>
    </message>
</context>
<context>
    <name>ostravel::SnapIntervalBox</name>
    <message>
        <source>Snap interval</source>
        <translation>Rasterabstand</translation>
    </message>
    <message>
        <source>The grid a new or dragged point snaps to, in shape units</source>
        <translation>Das Raster, an dem ein neuer oder gezogener Punkt einrastet, in Formeinheiten</translation>
    </message>
</context>
<context>
    <name>ostravel::TunnelSettingsDialog</name>
    <message>
        <source>Look at the tunnel on its track before it is made</source>
        <translation>Den Tunnel auf seiner Strecke ansehen, bevor er erstellt wird</translation>
    </message>
    <message>
        <source>There is no traced track to preview</source>
        <translation>Es gibt keine nachgezeichnete Strecke für eine Vorschau</translation>
    </message>
    <message>
        <source>Save Tunnel as 3DS Object...</source>
        <translation>Tunnel als 3DS-Objekt speichern...</translation>
    </message>
    <message>
        <source>Tunnel Preview - %1</source>
        <translation>Tunnelvorschau - %1</translation>
    </message>
</context>
<context>
    <name>ostravel::UserGuideWindow</name>
    <message>
        <source>Ostravel User Guide</source>
        <translation>Ostravel-Handbuch</translation>
    </message>
    <message>
        <source>User guide</source>
        <translation>Handbuch</translation>
    </message>
</context>
<context>
    <name>ostravel::WallsAndTexturePanel</name>
    <message>
        <source>Pictures (*.png;*.jpg;*.jpeg;*.bmp)</source>
        <translation>Bilder (*.png;*.jpg;*.jpeg;*.bmp)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Choose a Texture Picture...</source>
        <translation>Ein Texturbild wählen...</translation>
    </message>
    <message>
        <source>“%1” cannot be a texture: it is no PNG, JPEG or BMP picture that can be read.</source>
        <translation>„%1“ kann keine Textur sein: Es ist kein lesbares PNG-, JPEG- oder BMP-Bild.</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>No texture</source>
        <translation>Keine Textur</translation>
    </message>
</context>
</TS>
