<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Operation</name>
    <message>
        <source>id</source>
        <translation>Kennung lesen</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>löschen</translation>
    </message>
    <message>
        <source>blank</source>
        <translation>Leertest</translation>
    </message>
    <message>
        <source>write</source>
        <translation>schreiben</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>prüfen</translation>
    </message>
    <message>
        <source>read</source>
        <translation>lesen</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>sperren</translation>
    </message>
    <message>
        <source>read-lock</source>
        <translation>Sperre lesen</translation>
    </message>
    <message>
        <source>fuses</source>
        <translation>Fuse-Bits</translation>
    </message>
    <message>
        <source>sum</source>
        <translation>Prüfsumme</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>idle</source>
        <translation>inaktiv</translation>
    </message>
    <message>
        <source>waiting for a chip</source>
        <translation>wartet auf Chip</translation>
    </message>
    <message>
        <source>working</source>
        <translation>arbeitet</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>i.O.</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>n.i.O.</translation>
    </message>
    <message>
        <source>unreachable</source>
        <translation>nicht erreichbar</translation>
    </message>
    <message>
        <source>taken out</source>
        <translation>außer Betrieb</translation>
    </message>
    <message>
        <source>Site %1</source>
        <translation>Platz %1</translation>
    </message>
    <message>
        <source>Site %1 (%2): %3</source>
        <translation>Platz %1 (%2): %3</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>Seriennummer %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>passed %1, failed %2</source>
        <translation>i.O. %1, n.i.O. %2</translation>
    </message>
    <message>
        <source>Start %1</source>
        <translation>Start %1</translation>
    </message>
    <message>
        <source>Put back</source>
        <translation>Wieder aufnehmen</translation>
    </message>
    <message>
        <source>Start site %1 (%2): %3</source>
        <translation>Platz %1 starten (%2): %3</translation>
    </message>
    <message>
        <source>Put back site %1 (%2): %3</source>
        <translation>Platz %1 wieder aufnehmen (%2): %3</translation>
    </message>
    <message>
        <source>Start every ready site: %1</source>
        <translation>Jeden bereiten Platz starten: %1</translation>
    </message>
    <message>
        <source>no job open: open one from File, or type or scan its name</source>
        <translation>kein Auftrag geöffnet: einen über Datei öffnen oder seinen Namen eingeben oder scannen</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>Auftrag</translation>
    </message>
    <message>
        <source>Part</source>
        <translation>Baustein</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Abbild</translation>
    </message>
    <message>
        <source>Operations</source>
        <translation>Arbeitsschritte</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Lot</source>
        <translation>Los</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file matches</source>
        <translation>%1, CRC-32 %2, die Datei stimmt überein</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file on disk DIFFERS (%3)</source>
        <translation>%1, CRC-32 %2, die Datei auf dem Datenträger WEICHT AB (%3)</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file cannot be read</source>
        <translation>%1, CRC-32 %2, die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1, next %2</source>
        <translation>%1, nächste %2</translation>
    </message>
    <message>
        <source>(asking the log …)</source>
        <translation>(frage das Protokoll …)</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keines</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>NOT READY: %1</source>
        <translation>NICHT BEREIT: %1</translation>
    </message>
    <message>
        <source>checking the log and the boards …</source>
        <translation>prüfe das Protokoll und die Platinen …</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>bereit</translation>
    </message>
    <message>
        <source>stopping: the chips in work are finished and recorded</source>
        <translation>halte an: die Chips in Arbeit werden fertiggestellt und protokolliert</translation>
    </message>
    <message>
        <source>enter the operator&apos;s name or badge number before the first chip</source>
        <translation>vor dem ersten Chip den Namen oder die Ausweisnummer des Bedieners eingeben</translation>
    </message>
    <message>
        <source>the log cannot be reached: %1</source>
        <translation>das Protokoll ist nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>passed %1   failed %2   yield %3%   %4 chips per hour</source>
        <translation>i.O. %1   n.i.O. %2   Ausbeute %3 %   %4 Chips pro Stunde</translation>
    </message>
    <message>
        <source>lot %1 of %2</source>
        <translation>Los %1 von %2</translation>
    </message>
    <message>
        <source>Site %1 (%2) is taken out after %3 failures in a row: check its socket, then press Put back</source>
        <translation>Platz %1 (%2) ist nach %3 Fehlern in Folge außer Betrieb: seinen Sockel prüfen, dann „Wieder aufnehmen“ drücken</translation>
    </message>
    <message>
        <source>Yield %1% is below the alarm&apos;s %2% after %3 chips: the line is stopped; find the cause, then press Acknowledge</source>
        <translation>Die Ausbeute von %1 % liegt nach %3 Chips unter den %2 % des Alarms: die Linie ist angehalten; die Ursache finden, dann „Quittieren“ drücken</translation>
    </message>
    <message>
        <source>The lot is complete: %1 chips passed. Open the next job to go on</source>
        <translation>Das Los ist vollständig: %1 Chips i.O. Zum Weitermachen den nächsten Auftrag öffnen</translation>
    </message>
    <message>
        <source>The log cannot record: %1. No chip starts; the chips in work finish and are kept for the log. Bring the log back, then press START</source>
        <translation>Das Protokoll kann nicht aufzeichnen: %1. Kein Chip startet; die Chips in Arbeit werden fertiggestellt und für das Protokoll aufbewahrt. Das Protokoll wiederherstellen, dann START drücken</translation>
    </message>
    <message>
        <source>Site %1 (%2) does not answer: %3. Plug its board back in, then start the site again; the other sites go on</source>
        <translation>Platz %1 (%2) antwortet nicht: %3. Seine Platine wieder anschließen, dann den Platz erneut starten; die anderen Plätze arbeiten weiter</translation>
    </message>
    <message>
        <source>The image has changed: %1. No chip starts; put the job&apos;s image back or open a new job</source>
        <translation>Das Abbild hat sich geändert: %1. Kein Chip startet; das Abbild des Auftrags wiederherstellen oder einen neuen Auftrag öffnen</translation>
    </message>
    <message>
        <source>Stopped: the chips in work were finished and recorded. Start goes on</source>
        <translation>Angehalten: die Chips in Arbeit wurden fertiggestellt und protokolliert. START setzt fort</translation>
    </message>
    <message>
        <source>there is no site %1: the job&apos;s sites are 1 to %2</source>
        <translation>es gibt keinen Platz %1: die Plätze des Auftrags sind 1 bis %2</translation>
    </message>
    <message>
        <source>site %1 is named twice</source>
        <translation>Platz %1 ist doppelt genannt</translation>
    </message>
    <message>
        <source>site %1 is working</source>
        <translation>Platz %1 arbeitet</translation>
    </message>
    <message>
        <source>site %1 is taken out after failures in a row: put it back first</source>
        <translation>Platz %1 ist nach Fehlern in Folge außer Betrieb: ihn zuerst wieder aufnehmen</translation>
    </message>
    <message>
        <source>the lot has room for %1 more chips beside those passed and in work</source>
        <translation>das Los hat neben den Chips i.O. und in Arbeit noch Platz für %1 Chips</translation>
    </message>
    <message>
        <source>%1 is not opened: another job cannot be opened while a site works. Let the chips in work finish (or press STOP), then open it again</source>
        <translation>%1 wird nicht geöffnet: ein anderer Auftrag kann nicht geöffnet werden, während ein Platz arbeitet. Die Chips in Arbeit fertigstellen lassen (oder STOPP drücken), dann erneut öffnen</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Platz</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>i.O.</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>n.i.O.</translation>
    </message>
    <message>
        <source>the job keeps no log to look in</source>
        <translation>der Auftrag führt kein Protokoll zum Nachschlagen</translation>
    </message>
    <message>
        <source>a serial number is a whole number: &quot;%1&quot;</source>
        <translation>eine Seriennummer ist eine ganze Zahl: „%1“</translation>
    </message>
    <message>
        <source>looking up serial %1 in the log …</source>
        <translation>suche Seriennummer %1 im Protokoll …</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open Job…</source>
        <translation>&amp;Auftrag öffnen…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Station</source>
        <translation>Ü&amp;ber Station</translation>
    </message>
    <message>
        <source>Job files (*.job);;All files (*)</source>
        <translation>Auftragsdateien (*.job);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOPP</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>Quittieren</translation>
    </message>
    <message>
        <source>Job file (type or scan)</source>
        <translation>Auftragsdatei (eingeben oder scannen)</translation>
    </message>
    <message>
        <source>Operator (type or scan)</source>
        <translation>Bediener (eingeben oder scannen)</translation>
    </message>
    <message>
        <source>Look up serial</source>
        <translation>Seriennummer nachschlagen</translation>
    </message>
    <message>
        <source>Last chips</source>
        <translation>Letzte Chips</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>no chip begun: %1</source>
        <translation>kein Chip begonnen: %1</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>Site %1 (%2) is %3. Close the job or end the run there, then press START</source>
        <translation>Platz %1 (%2) ist %3. Den Auftrag dort schließen oder den Lauf dort beenden, dann START drücken</translation>
    </message>
    <message>
        <source>Fields</source>
        <translation>Felder</translation>
    </message>
    <message>
        <source>START refused: %1. Import more records into the list, then press START again</source>
        <translation>START abgelehnt: %1. Weitere Datensätze in die Liste importieren, dann erneut START drücken</translation>
    </message>
    <message>
        <source>Signed</source>
        <translation>Signiert</translation>
    </message>
    <message>
        <source>not signed</source>
        <translation>nicht signiert</translation>
    </message>
    <message>
        <source>%1 (key %2), %3</source>
        <translation>%1 (Schlüssel %2), %3</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>Aufsicht</translation>
    </message>
    <message>
        <source>%1: a supervisor&apos;s badge and PIN</source>
        <translation>%1: Ausweis und PIN einer Aufsicht</translation>
    </message>
    <message>
        <source>Acknowledge the yield alarm</source>
        <translation>Ausbeute-Alarm quittieren</translation>
    </message>
    <message>
        <source>Put back site %1 (%2)</source>
        <translation>Platz %1 (%2) wieder aufnehmen</translation>
    </message>
    <message>
        <source>Open job %1 while the lot of %2 is open (%3 of %4 passed)</source>
        <translation>Auftrag %1 öffnen, während das Los von %2 offen ist (%3 von %4 gut)</translation>
    </message>
    <message>
        <source>Badge</source>
        <translation>Ausweis</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>Approve</source>
        <translation>Freigeben</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Start a new lot with job %1 (the lot of %2 is complete: %3 passed)</source>
        <translation>Neues Los mit Auftrag %1 beginnen (das Los von %2 ist fertig: %3 gut)</translation>
    </message>
    <message>
        <source>badge %1 is not a supervisor&apos;s</source>
        <translation>Ausweis %1 gehört keiner Aufsicht</translation>
    </message>
    <message>
        <source>wrong PIN for badge %1</source>
        <translation>falsche PIN für Ausweis %1</translation>
    </message>
    <message>
        <source>badge %1 is locked for %2 s after %3 wrong PINs in a row</source>
        <translation>Ausweis %1 ist nach %3 falschen PINs in Folge für %2 s gesperrt</translation>
    </message>
</context>
</TS>
