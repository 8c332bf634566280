<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Operation</name>
    <message>
        <source>id</source>
        <translation>识别</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>擦除</translation>
    </message>
    <message>
        <source>blank</source>
        <translation>查空</translation>
    </message>
    <message>
        <source>write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>校验</translation>
    </message>
    <message>
        <source>read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>read-lock</source>
        <translation>读加密位</translation>
    </message>
    <message>
        <source>fuses</source>
        <translation>熔丝位</translation>
    </message>
    <message>
        <source>sum</source>
        <translation>校验和</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>idle</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>waiting for a chip</source>
        <translation>等待芯片</translation>
    </message>
    <message>
        <source>working</source>
        <translation>工作中</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>合格</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>不合格</translation>
    </message>
    <message>
        <source>unreachable</source>
        <translation>无法连接</translation>
    </message>
    <message>
        <source>taken out</source>
        <translation>已停用</translation>
    </message>
    <message>
        <source>Site %1</source>
        <translation>工位 %1</translation>
    </message>
    <message>
        <source>Site %1 (%2): %3</source>
        <translation>工位 %1（%2）：%3</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>序列号 %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>passed %1, failed %2</source>
        <translation>合格 %1，不合格 %2</translation>
    </message>
    <message>
        <source>Start %1</source>
        <translation>启动 %1</translation>
    </message>
    <message>
        <source>Put back</source>
        <translation>恢复工位</translation>
    </message>
    <message>
        <source>Start site %1 (%2): %3</source>
        <translation>启动工位 %1（%2）：%3</translation>
    </message>
    <message>
        <source>Put back site %1 (%2): %3</source>
        <translation>恢复工位 %1（%2）：%3</translation>
    </message>
    <message>
        <source>Start every ready site: %1</source>
        <translation>启动所有就绪工位：%1</translation>
    </message>
    <message>
        <source>no job open: open one from File, or type or scan its name</source>
        <translation>未打开作业：请从“文件”菜单打开，或输入或扫描作业名称</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>作业</translation>
    </message>
    <message>
        <source>Part</source>
        <translation>器件</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>映像</translation>
    </message>
    <message>
        <source>Operations</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Lot</source>
        <translation>批次</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file matches</source>
        <translation>%1，CRC-32 %2，文件一致</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file on disk DIFFERS (%3)</source>
        <translation>%1，CRC-32 %2，磁盘上的文件不一致！（%3）</translation>
    </message>
    <message>
        <source>%1, CRC-32 %2, the file cannot be read</source>
        <translation>%1，CRC-32 %2，文件无法读取</translation>
    </message>
    <message>
        <source>%1, next %2</source>
        <translation>%1，下一个 %2</translation>
    </message>
    <message>
        <source>(asking the log …)</source>
        <translation>（正在查询日志 …）</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>NOT READY: %1</source>
        <translation>未就绪：%1</translation>
    </message>
    <message>
        <source>checking the log and the boards …</source>
        <translation>正在检查日志和板卡 …</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>stopping: the chips in work are finished and recorded</source>
        <translation>正在停止：进行中的芯片将完成并记录</translation>
    </message>
    <message>
        <source>enter the operator&apos;s name or badge number before the first chip</source>
        <translation>第一片芯片之前，请输入操作员姓名或工号</translation>
    </message>
    <message>
        <source>the log cannot be reached: %1</source>
        <translation>无法连接日志：%1</translation>
    </message>
    <message>
        <source>passed %1   failed %2   yield %3%   %4 chips per hour</source>
        <translation>合格 %1   不合格 %2   良率 %3%   每小时 %4 片</translation>
    </message>
    <message>
        <source>lot %1 of %2</source>
        <translation>批次 %1 / %2</translation>
    </message>
    <message>
        <source>Site %1 (%2) is taken out after %3 failures in a row: check its socket, then press Put back</source>
        <translation>工位 %1（%2）连续 %3 次失败，已停用：请检查其烧录座，然后按“恢复工位”</translation>
    </message>
    <message>
        <source>Yield %1% is below the alarm&apos;s %2% after %3 chips: the line is stopped; find the cause, then press Acknowledge</source>
        <translation>%3 片芯片后良率 %1% 低于报警值 %2%：生产线已停止；请查明原因，然后按“确认”</translation>
    </message>
    <message>
        <source>The lot is complete: %1 chips passed. Open the next job to go on</source>
        <translation>本批次已完成：%1 片合格。请打开下一个作业以继续</translation>
    </message>
    <message>
        <source>The log cannot record: %1. No chip starts; the chips in work finish and are kept for the log. Bring the log back, then press START</source>
        <translation>日志无法记录：%1。不会启动新芯片；进行中的芯片将完成并为日志保留。请恢复日志，然后按“开始”</translation>
    </message>
    <message>
        <source>Site %1 (%2) does not answer: %3. Plug its board back in, then start the site again; the other sites go on</source>
        <translation>工位 %1（%2）无响应：%3。请重新插上其板卡，然后再次启动该工位；其他工位继续工作</translation>
    </message>
    <message>
        <source>The image has changed: %1. No chip starts; put the job&apos;s image back or open a new job</source>
        <translation>映像文件已更改：%1。不会启动新芯片；请恢复作业的映像文件或打开新作业</translation>
    </message>
    <message>
        <source>Stopped: the chips in work were finished and recorded. Start goes on</source>
        <translation>已停止：进行中的芯片已完成并记录。按“开始”继续</translation>
    </message>
    <message>
        <source>there is no site %1: the job&apos;s sites are 1 to %2</source>
        <translation>没有工位 %1：本作业的工位为 1 到 %2</translation>
    </message>
    <message>
        <source>site %1 is named twice</source>
        <translation>工位 %1 被指定了两次</translation>
    </message>
    <message>
        <source>site %1 is working</source>
        <translation>工位 %1 正在工作</translation>
    </message>
    <message>
        <source>site %1 is taken out after failures in a row: put it back first</source>
        <translation>工位 %1 因连续失败已停用：请先恢复该工位</translation>
    </message>
    <message>
        <source>the lot has room for %1 more chips beside those passed and in work</source>
        <translation>除已合格和进行中的芯片外，本批次仅剩 %1 片的余量</translation>
    </message>
    <message>
        <source>%1 is not opened: another job cannot be opened while a site works. Let the chips in work finish (or press STOP), then open it again</source>
        <translation>%1 未打开：有工位正在工作时不能打开其他作业。请等待进行中的芯片完成（或按“停止”），然后再次打开</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>工位</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>合格</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>不合格</translation>
    </message>
    <message>
        <source>the job keeps no log to look in</source>
        <translation>该作业没有可查询的日志</translation>
    </message>
    <message>
        <source>a serial number is a whole number: &quot;%1&quot;</source>
        <translation>序列号必须是整数：“%1”</translation>
    </message>
    <message>
        <source>looking up serial %1 in the log …</source>
        <translation>正在日志中查找序列号 %1 …</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Open Job…</source>
        <translation>打开作业(&amp;O)…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About Station</source>
        <translation>关于 Station(&amp;A)</translation>
    </message>
    <message>
        <source>Job files (*.job);;All files (*)</source>
        <translation>作业文件 (*.job);;所有文件 (*)</translation>
    </message>
    <message>
        <source>START</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Job file (type or scan)</source>
        <translation>作业文件（输入或扫描）</translation>
    </message>
    <message>
        <source>Operator (type or scan)</source>
        <translation>操作员（输入或扫描）</translation>
    </message>
    <message>
        <source>Look up serial</source>
        <translation>查找序列号</translation>
    </message>
    <message>
        <source>Last chips</source>
        <translation>最近的芯片</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>语言(&amp;L)</translation>
    </message>
    <message>
        <source>no chip begun: %1</source>
        <translation>未开始任何芯片：%1</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Site %1 (%2) is %3. Close the job or end the run there, then press START</source>
        <translation>工位 %1（%2）%3。请在那里关闭作业或结束运行，然后按“开始”</translation>
    </message>
    <message>
        <source>Fields</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>START refused: %1. Import more records into the list, then press START again</source>
        <translation>“开始”被拒绝：%1。请向列表导入更多记录，然后再次按“开始”</translation>
    </message>
    <message>
        <source>Signed</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>not signed</source>
        <translation>未签名</translation>
    </message>
    <message>
        <source>%1 (key %2), %3</source>
        <translation>%1（密钥 %2），%3</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>主管</translation>
    </message>
    <message>
        <source>%1: a supervisor&apos;s badge and PIN</source>
        <translation>%1：需要主管的工牌和 PIN</translation>
    </message>
    <message>
        <source>Acknowledge the yield alarm</source>
        <translation>确认良率报警</translation>
    </message>
    <message>
        <source>Put back site %1 (%2)</source>
        <translation>恢复工位 %1（%2）</translation>
    </message>
    <message>
        <source>Open job %1 while the lot of %2 is open (%3 of %4 passed)</source>
        <translation>在 %2 的批次未完成时打开作业 %1（已合格 %3 / %4）</translation>
    </message>
    <message>
        <source>Badge</source>
        <translation>工牌</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>Approve</source>
        <translation>批准</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Start a new lot with job %1 (the lot of %2 is complete: %3 passed)</source>
        <translation>用作业 %1 开始新批次（%2 的批次已完成：合格 %3）</translation>
    </message>
    <message>
        <source>badge %1 is not a supervisor&apos;s</source>
        <translation>工牌 %1 不属于主管</translation>
    </message>
    <message>
        <source>wrong PIN for badge %1</source>
        <translation>工牌 %1 的 PIN 错误</translation>
    </message>
    <message>
        <source>badge %1 is locked for %2 s after %3 wrong PINs in a row</source>
        <translation>工牌 %1 连续 %3 次 PIN 错误，锁定 %2 秒</translation>
    </message>
</context>
</TS>
