<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>Operation</name>
    <message>
        <source>id</source>
        <translation>identificar</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>borrar</translation>
    </message>
    <message>
        <source>blank</source>
        <translation>comprobar vacío</translation>
    </message>
    <message>
        <source>write</source>
        <translation>escribir</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>verificar</translation>
    </message>
    <message>
        <source>read</source>
        <translation>leer</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>bloquear</translation>
    </message>
    <message>
        <source>read-lock</source>
        <translation>leer bloqueo</translation>
    </message>
    <message>
        <source>fuses</source>
        <translation>fusibles</translation>
    </message>
    <message>
        <source>sum</source>
        <translation>suma de comprobación</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>idle</source>
        <translation>inactivo</translation>
    </message>
    <message>
        <source>waiting for a chip</source>
        <translation>esperando un chip</translation>
    </message>
    <message>
        <source>working</source>
        <translation>trabajando</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>APTO</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>NO APTO</translation>
    </message>
    <message>
        <source>unreachable</source>
        <translation>sin respuesta</translation>
    </message>
    <message>
        <source>taken out</source>
        <translation>fuera de servicio</translation>
    </message>
    <message>
        <source>Site %1</source>
        <translation>Puesto %1</translation>
    </message>
    <message>
        <source>Site %1 (%2): %3</source>
        <translation>Puesto %1 (%2): %3</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>n.º de serie %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>passed %1, failed %2</source>
        <translation>aptos %1, no aptos %2</translation>
    </message>
    <message>
        <source>Start %1</source>
        <translation>Iniciar %1</translation>
    </message>
    <message>
        <source>Put back</source>
        <translation>Reincorporar</translation>
    </message>
    <message>
        <source>Start site %1 (%2): %3</source>
        <translation>Iniciar puesto %1 (%2): %3</translation>
    </message>
    <message>
        <source>Put back site %1 (%2): %3</source>
        <translation>Reincorporar puesto %1 (%2): %3</translation>
    </message>
    <message>
        <source>Start every ready site: %1</source>
        <translation>Iniciar todos los puestos listos: %1</translation>
    </message>
    <message>
        <source>no job open: open one from File, or type or scan its name</source>
        <translation>ningún trabajo abierto: abra uno desde Archivo, o escriba o escanee su nombre</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>Trabajo</translation>
    </message>
    <message>
        <source>Part</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Imagen</translation>
    </message>
    <message>
        <source>Operations</source>
        <translation>Operaciones</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>N.º de serie</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>Lot</source>
        <translation>Lote</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file matches</source>
        <translation>%1, CRC-32 %2, el archivo coincide</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file on disk DIFFERS (%3)</source>
        <translation>%1, CRC-32 %2, el archivo en disco DIFIERE (%3)</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file cannot be read</source>
        <translation>%1, CRC-32 %2, el archivo no se puede leer</translation>
    </message>
    <message>
        <source>%1, next %2</source>
        <translation>%1, siguiente %2</translation>
    </message>
    <message>
        <source>(asking the log …)</source>
        <translation>(consultando el registro …)</translation>
    </message>
    <message>
        <source>none</source>
        <translation>ninguno</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>NOT READY: %1</source>
        <translation>NO LISTO: %1</translation>
    </message>
    <message>
        <source>checking the log and the boards …</source>
        <translation>comprobando el registro y las placas …</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>listo</translation>
    </message>
    <message>
        <source>stopping: the chips in work are finished and recorded</source>
        <translation>deteniendo: los chips en curso se terminan y se registran</translation>
    </message>
    <message>
        <source>enter the operator&apos;s name or badge number before the first chip</source>
        <translation>introduzca el nombre o el número de tarjeta del operario antes del primer chip</translation>
    </message>
    <message>
        <source>the log cannot be reached: %1</source>
        <translation>no se puede acceder al registro: %1</translation>
    </message>
    <message>
        <source>passed %1   failed %2   yield %3%   %4 chips per hour</source>
        <translation>aptos %1   no aptos %2   rendimiento %3 %   %4 chips por hora</translation>
    </message>
    <message>
        <source>lot %1 of %2</source>
        <translation>lote %1 de %2</translation>
    </message>
    <message>
        <source>Site %1 (%2) is taken out after %3 failures in a row: check its socket, then press Put back</source>
        <translation>El puesto %1 (%2) queda fuera de servicio tras %3 fallos seguidos: revise su zócalo y pulse Reincorporar</translation>
    </message>
    <message>
        <source>Yield %1% is below the alarm&apos;s %2% after %3 chips: the line is stopped; find the cause, then press Acknowledge</source>
        <translation>El rendimiento del %1 % está por debajo del %2 % de la alarma tras %3 chips: la línea está detenida; busque la causa y pulse Confirmar</translation>
    </message>
    <message>
        <source>The lot is complete: %1 chips passed. Open the next job to go on</source>
        <translation>El lote está completo: %1 chips aptos. Abra el siguiente trabajo para continuar</translation>
    </message>
    <message>
        <source>The log cannot record: %1. No chip starts; the chips in work finish and are kept for the log. Bring the log back, then press START</source>
        <translation>El registro no puede grabar: %1. No se inicia ningún chip; los chips en curso terminan y se guardan para el registro. Restablezca el registro y pulse INICIAR</translation>
    </message>
    <message>
        <source>Site %1 (%2) does not answer: %3. Plug its board back in, then start the site again; the other sites go on</source>
        <translation>El puesto %1 (%2) no responde: %3. Vuelva a conectar su placa e inicie el puesto de nuevo; los demás puestos continúan</translation>
    </message>
    <message>
        <source>The image has changed: %1. No chip starts; put the job&apos;s image back or open a new job</source>
        <translation>La imagen ha cambiado: %1. No se inicia ningún chip; restaure la imagen del trabajo o abra un trabajo nuevo</translation>
    </message>
    <message>
        <source>Stopped: the chips in work were finished and recorded. Start goes on</source>
        <translation>Detenido: los chips en curso se terminaron y se registraron. INICIAR continúa</translation>
    </message>
    <message>
        <source>there is no site %1: the job&apos;s sites are 1 to %2</source>
        <translation>no existe el puesto %1: los puestos del trabajo van del 1 al %2</translation>
    </message>
    <message>
        <source>site %1 is named twice</source>
        <translation>el puesto %1 aparece dos veces</translation>
    </message>
    <message>
        <source>site %1 is working</source>
        <translation>el puesto %1 está trabajando</translation>
    </message>
    <message>
        <source>site %1 is taken out after failures in a row: put it back first</source>
        <translation>el puesto %1 está fuera de servicio tras fallos seguidos: reincorpórelo primero</translation>
    </message>
    <message>
        <source>the lot has room for %1 more chips beside those passed and in work</source>
        <translation>el lote solo tiene sitio para %1 chips más, además de los aptos y los que están en curso</translation>
    </message>
    <message>
        <source>%1 is not opened: another job cannot be opened while a site works. Let the chips in work finish (or press STOP), then open it again</source>
        <translation>%1 no se abre: no se puede abrir otro trabajo mientras un puesto trabaja. Deje terminar los chips en curso (o pulse DETENER) y vuelva a abrirlo</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Puesto</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Motivo</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>apto</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>no apto</translation>
    </message>
    <message>
        <source>the job keeps no log to look in</source>
        <translation>el trabajo no tiene registro donde buscar</translation>
    </message>
    <message>
        <source>a serial number is a whole number: &quot;%1&quot;</source>
        <translation>un número de serie es un número entero: «%1»</translation>
    </message>
    <message>
        <source>looking up serial %1 in the log …</source>
        <translation>buscando el número de serie %1 en el registro …</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Open Job…</source>
        <translation>&amp;Abrir trabajo…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>&amp;About Station</source>
        <translation>&amp;Acerca de Station</translation>
    </message>
    <message>
        <source>Job files (*.job);;All files (*)</source>
        <translation>Archivos de trabajo (*.job);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>START</source>
        <translation>INICIAR</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>DETENER</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Job file (type or scan)</source>
        <translation>Archivo de trabajo (escriba o escanee)</translation>
    </message>
    <message>
        <source>Operator (type or scan)</source>
        <translation>Operario (escriba o escanee)</translation>
    </message>
    <message>
        <source>Look up serial</source>
        <translation>Buscar número de serie</translation>
    </message>
    <message>
        <source>Last chips</source>
        <translation>Últimos chips</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Idioma</translation>
    </message>
    <message>
        <source>no chip begun: %1</source>
        <translation>ningún chip iniciado: %1</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>desconocido</translation>
    </message>
    <message>
        <source>Site %1 (%2) is %3. Close the job or end the run there, then press START</source>
        <translation>El puesto %1 (%2) está %3. Cierre el trabajo o termine la ejecución allí y pulse INICIAR</translation>
    </message>
    <message>
        <source>Fields</source>
        <translation>Campos</translation>
    </message>
    <message>
        <source>START refused: %1. Import more records into the list, then press START again</source>
        <translation>INICIAR rechazado: %1. Importe más registros a la lista y pulse INICIAR de nuevo</translation>
    </message>
    <message>
        <source>Signed</source>
        <translation>Firmado</translation>
    </message>
    <message>
        <source>not signed</source>
        <translation>sin firmar</translation>
    </message>
    <message>
        <source>%1 (key %2), %3</source>
        <translation>%1 (clave %2), %3</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>Supervisor</translation>
    </message>
    <message>
        <source>%1: a supervisor&apos;s badge and PIN</source>
        <translation>%1: tarjeta y PIN de un supervisor</translation>
    </message>
    <message>
        <source>Acknowledge the yield alarm</source>
        <translation>Confirmar la alarma de rendimiento</translation>
    </message>
    <message>
        <source>Put back site %1 (%2)</source>
        <translation>Reincorporar el puesto %1 (%2)</translation>
    </message>
    <message>
        <source>Open job %1 while the lot of %2 is open (%3 of %4 passed)</source>
        <translation>Abrir el trabajo %1 con el lote de %2 abierto (%3 de %4 aptos)</translation>
    </message>
    <message>
        <source>Badge</source>
        <translation>Tarjeta</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>Approve</source>
        <translation>Aprobar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Start a new lot with job %1 (the lot of %2 is complete: %3 passed)</source>
        <translation>Empezar un lote nuevo con el trabajo %1 (el lote de %2 está completo: %3 aptos)</translation>
    </message>
    <message>
        <source>badge %1 is not a supervisor&apos;s</source>
        <translation>la tarjeta %1 no es de un supervisor</translation>
    </message>
    <message>
        <source>wrong PIN for badge %1</source>
        <translation>PIN incorrecto para la tarjeta %1</translation>
    </message>
    <message>
        <source>badge %1 is locked for %2 s after %3 wrong PINs in a row</source>
        <translation>la tarjeta %1 queda bloqueada %2 s tras %3 PIN incorrectos seguidos</translation>
    </message>
</context>
</TS>
