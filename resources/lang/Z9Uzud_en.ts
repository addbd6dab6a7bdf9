<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Z9Uzud</name>
    <message>
        <source>1.总账一定要启用,否则不能结转</source>
        <translation>1. The general ledger must be in use; otherwise the set cannot be carried forward.</translation>
    </message>
    <message>
        <source>2.除现金、固定资产外所有子系统的期间，都要比总账期间大一期。否则不能结转</source>
        <translation>2. Every subsystem except cash and fixed assets must be one period ahead of the general ledger; otherwise the set cannot be carried forward.</translation>
    </message>
    <message>
        <source>3.现金、固定资产系统和总账系统相同期间。否则不能结转</source>
        <translation>3. Cash and fixed assets must be in the same period as the general ledger; otherwise the set cannot be carried forward.</translation>
    </message>
    <message>
        <source>4.有进行序列号管理的物料，在结转期间及之后期间不能有业务发生。否则不能结转</source>
        <translation>4. Items managed by serial number must have no transactions in the carry-forward period or later; otherwise the set cannot be carried forward.</translation>
    </message>
    <message>
        <source>Q/9账套结转工具是专为Q/9老用户定制的历史数据结转工具。它主要完成以下工作：</source>
        <translation>The Q/9 Carry-Forward Tool carries the historical data of existing Q/9 users into a new year. It does the following:</translation>
    </message>
    <message>
        <source>[显示结果]</source>
        <translation>[Result]</translation>
    </message>
    <message>
        <source>eKey没有插好，请插好再试。</source>
        <translation>The eKey is not inserted properly. Insert it and try again.</translation>
    </message>
    <message>
        <source>eKey验证失败。</source>
        <translation>eKey verification failed.</translation>
    </message>
    <message>
        <source>m_objUpgradeCheck_SetCheckMsg失败！原因：%1</source>
        <translation>m_objUpgradeCheck_SetCheckMsg failed! Reason: %1</translation>
    </message>
    <message>
        <source>m_objUpgradeCheck_SetCheckResult失败！原因：%1</source>
        <translation>m_objUpgradeCheck_SetCheckResult failed! Reason: %1</translation>
    </message>
    <message>
        <source>一部分检查点未通过检查，建议点击[检查结果]查看检查结果，并执行数据修复后再进行账套结转操作。</source>
        <translation>Some check points did not pass. Click [Result] to see the results, and repair the data before carrying the account set forward.</translation>
    </message>
    <message>
        <source>上一步(&amp;P)</source>
        <translation>&amp;Previous</translation>
    </message>
    <message>
        <source>上机日志是否结转：</source>
        <translation>Carry the usage log:</translation>
    </message>
    <message>
        <source>下一步(&amp;N)</source>
        <translation>&amp;Next</translation>
    </message>
    <message>
        <source>不存在，请以其他用户登录。</source>
        <translation> does not exist. Log in as another user.</translation>
    </message>
    <message>
        <source>中间层服务器(&amp;V)：</source>
        <translation>Middle-tier ser&amp;ver:</translation>
    </message>
    <message>
        <source>主要适用于以下情形：</source>
        <translation>It applies when:</translation>
    </message>
    <message>
        <source>动态密码组件不能创建，请检查该组件状态。</source>
        <translation>The dynamic-password component cannot be created. Check the component.</translation>
    </message>
    <message>
        <source>取eKey序列号错误，请稍后再试</source>
        <translation>Error reading the eKey serial number. Try again later.</translation>
    </message>
    <message>
        <source>固定资产系统和总账系统当前期间不一致，不支持账套结转功能。</source>
        <translation>Fixed assets and the general ledger are in different current periods; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>复位eKey错误，请稍后再试。</source>
        <translation>Error resetting the eKey. Try again later.</translation>
    </message>
    <message>
        <source>存在未过账凭证，不能结转！</source>
        <translation>There are unposted vouchers; the account set cannot be carried forward!</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>密码错误, 请重试！</source>
        <translation>Wrong password. Try again!</translation>
    </message>
    <message>
        <source>工具将自动执行数据检查，只有当账套通过检查时，系统才能执行账套结转</source>
        <translation>The tool checks the data first; the account set is carried forward only when it passes the check.</translation>
    </message>
    <message>
        <source>已禁用，请以其他用户登录。</source>
        <translation> is disabled. Log in as another user.</translation>
    </message>
    <message>
        <source>帮助(F1)</source>
        <translation>Help (F1)</translation>
    </message>
    <message>
        <source>年第</source>
        <translation> (period </translation>
    </message>
    <message>
        <source>应付当前年份与物流系统当前年份不一致，不支持账套结转功能。</source>
        <translation>Payables and logistics are in different current years; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>应付当前期间与物流系统当前期间不一致，不支持账套结转功能。</source>
        <translation>Payables and logistics are in different current periods; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>应收当前年份与物流系统当前年份不一致，不支持账套结转功能。</source>
        <translation>Receivables and logistics are in different current years; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>应收当前期间与物流系统当前期间不一致，不支持账套结转功能。</source>
        <translation>Receivables and logistics are in different current periods; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>开始检查</source>
        <translation>Start Check</translation>
    </message>
    <message>
        <source>当前会计年度期间：</source>
        <translation>Current year and period:</translation>
    </message>
    <message>
        <source>总账当前年份为：%1，应付当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。</source>
        <translation>The general ledger is in year %1 and payables in year %2; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>总账当前年份为：%1，应收当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。</source>
        <translation>The general ledger is in year %1 and receivables in year %2; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>总账当前年份为：%1，物流当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。</source>
        <translation>The general ledger is in year %1 and logistics in year %2; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>总账系统期间一定要小于应付系统一期，否则不支持账套结转功能。</source>
        <translation>The general ledger must be one period behind payables; otherwise the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>总账系统期间一定要小于应收系统一期，否则不支持账套结转功能。</source>
        <translation>The general ledger must be one period behind receivables; otherwise the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>总账系统期间一定要小于物流一期，否则不支持账套结转功能。</source>
        <translation>The general ledger must be one period behind logistics; otherwise the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>总账系统期间一定要小于物流系统一期，否则不支持账套结转功能。</source>
        <translation>The general ledger must be one period behind the logistics system; otherwise the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>总账系统没启用，不支持账套结转功能。</source>
        <translation>The general ledger is not in use; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>您可以按以下步骤使用此工具。</source>
        <translation>Use the tool step by step as follows.</translation>
    </message>
    <message>
        <source>所有检查点检查通过，请继续或点击[检查结果]查看检查结果。</source>
        <translation>All check points passed. Go on, or click [Result] to see the results.</translation>
    </message>
    <message>
        <source>所选择账套不是当前版本!</source>
        <translation>The chosen account set is not at the current version!</translation>
    </message>
    <message>
        <source>账套检查中发现问题，</source>
        <translation>The account set check found problems,</translation>
    </message>
    <message>
        <source>建议您按照提示操作后再结转该账套，您是否继续?</source>
        <translation>we suggest you follow its hints before carrying this account set forward. Do you want to continue?</translation>
    </message>
    <message>
        <source>执行(&amp;F)</source>
        <translation>&amp;Finish</translation>
    </message>
    <message>
        <source>执行数据检查：</source>
        <translation>Data check:</translation>
    </message>
    <message>
        <source>数据库文件路径(&amp;D)：</source>
        <translation>&amp;Database file folder:</translation>
    </message>
    <message>
        <source>数据库类型(&amp;T)：</source>
        <translation>Database &amp;type:</translation>
    </message>
    <message>
        <source>数据服务器(&amp;V)：</source>
        <translation>Data ser&amp;ver:</translation>
    </message>
    <message>
        <source>数据检查(C)</source>
        <translation>Data &amp;Check</translation>
    </message>
    <message>
        <source>数据检查未通过，不能进行账套结转!</source>
        <translation>The data check did not pass; the account set cannot be carried forward!</translation>
    </message>
    <message>
        <source>数据检查过程出现如下错误</source>
        <translation>The data check met these errors</translation>
    </message>
    <message>
        <source>智能钥匙组件不能创建，请检查该组件状态。</source>
        <translation>The smart-key component cannot be created. Check the component.</translation>
    </message>
    <message>
        <source>期</source>
        <translation>)</translation>
    </message>
    <message>
        <source>未进行数据检查，不能进行账套结转!</source>
        <translation>The data has not been checked; the account set cannot be carried forward!</translation>
    </message>
    <message>
        <source>本期还未完成折旧计提工作，不能结转！</source>
        <translation>Depreciation of the current period is not done; the account set cannot be carried forward!</translation>
    </message>
    <message>
        <source>校验eKey密码错误,请重新校验。</source>
        <translation>Wrong eKey password. Verify again.</translation>
    </message>
    <message>
        <source>欢迎使用(&amp;W)</source>
        <translation>&amp;Welcome</translation>
    </message>
    <message>
        <source>欢迎使用Q/9账套结转工具</source>
        <translation>Welcome to the Q/9 Carry-Forward Tool</translation>
    </message>
    <message>
        <source>没有检查信息可以显示!</source>
        <translation>There is no check information to show!</translation>
    </message>
    <message>
        <source>没有选择源账套</source>
        <translation>No source account set is chosen</translation>
    </message>
    <message>
        <source>清理日期</source>
        <translation>Settle date</translation>
    </message>
    <message>
        <source>源数据库(&amp;S)</source>
        <translation>&amp;Source</translation>
    </message>
    <message>
        <source>源数据库:</source>
        <translation>Source database: </translation>
    </message>
    <message>
        <source>源数据库与目标数据库的数据服务器必须一致！</source>
        <translation>The source and target databases must be on the same data server!</translation>
    </message>
    <message>
        <source>源数据库当前会计年度期间：</source>
        <translation>Source year and period:</translation>
    </message>
    <message>
        <source>源数据库的中间层服务器不能为空！</source>
        <translation>The middle-tier server of the source cannot be empty!</translation>
    </message>
    <message>
        <source>源数据库的数据实体不能为空！</source>
        <translation>The source account set cannot be empty!</translation>
    </message>
    <message>
        <source>源数据库的数据库类型不能为空！</source>
        <translation>The database type of the source cannot be empty!</translation>
    </message>
    <message>
        <source>源数据库的数据库类型暂不能使用Oracle！</source>
        <translation>The source database cannot be Oracle yet!</translation>
    </message>
    <message>
        <source>源数据库的数据服务器不能为空！</source>
        <translation>The data server of the source cannot be empty!</translation>
    </message>
    <message>
        <source>源数据库的系统用户名不能为空！</source>
        <translation>The system user of the source cannot be empty!</translation>
    </message>
    <message>
        <source>源数据库的账套管理用户名不能为空！</source>
        <translation>The account-set administrator of the source cannot be empty!</translation>
    </message>
    <message>
        <source>源账套尚未启用，请选择已启用的账套。</source>
        <translation>The source account set is not in use yet. Choose an account set in use.</translation>
    </message>
    <message>
        <source>现金管理系统和总账系统当前期间不一致，不支持账套结转功能。</source>
        <translation>Cash management and the general ledger are in different current periods; the account set cannot be carried forward.</translation>
    </message>
    <message>
        <source>用户名中包含非法字符,请重新输入用户名。</source>
        <translation>The user name holds an invalid character. Enter the user name again.</translation>
    </message>
    <message>
        <source>用户名称与eKey中的用户ID不相等，拒绝登录系统。</source>
        <translation>The user name does not match the user ID in the eKey; login refused.</translation>
    </message>
    <message>
        <source>用户验证错误：</source>
        <translation>User verification error: </translation>
    </message>
    <message>
        <source>用户：</source>
        <translation>User </translation>
    </message>
    <message>
        <source>登录失败：用户名或口令错误！</source>
        <translation>Login failed: wrong user name or password!</translation>
    </message>
    <message>
        <source>目标数据库(&amp;O)</source>
        <translation>Target (&amp;O)</translation>
    </message>
    <message>
        <source>目标数据库的数据库文件路径不能为空！</source>
        <translation>The database file folder of the target cannot be empty!</translation>
    </message>
    <message>
        <source>目标数据库的数据库文件路径不存在或不能写入！</source>
        <translation>The database file folder of the target does not exist or cannot be written to!</translation>
    </message>
    <message>
        <source>账套结转正在进行，请等待结转完成后再关闭。</source>
        <translation>The carry-forward is running. Please wait until it has finished before closing.</translation>
    </message>
    <message>
        <source>目标数据库的数据库类型不能为空！</source>
        <translation>The database type of the target cannot be empty!</translation>
    </message>
    <message>
        <source>目标数据库的数据库类型暂不能使用Oracle！</source>
        <translation>The target database cannot be Oracle yet!</translation>
    </message>
    <message>
        <source>目标数据库的数据服务器不能为空！</source>
        <translation>The data server of the target cannot be empty!</translation>
    </message>
    <message>
        <source>目标数据库的系统用户名不能为空！</source>
        <translation>The system user of the target cannot be empty!</translation>
    </message>
    <message>
        <source>目标数据库的账套号不能为空！</source>
        <translation>The account set number of the target cannot be empty!</translation>
    </message>
    <message>
        <source>目标数据库的账套号非法！</source>
        <translation>The account set number of the target is invalid!</translation>
    </message>
    <message>
        <source>目标数据库的账套名不能为空！</source>
        <translation>The account set name of the target cannot be empty!</translation>
    </message>
    <message>
        <source>目标数据库的账套名非法！</source>
        <translation>The account set name of the target is invalid!</translation>
    </message>
    <message>
        <source>签名出错，请稍后再试。</source>
        <translation>Signing failed. Try again later.</translation>
    </message>
    <message>
        <source>系统口令(&amp;P)：</source>
        <translation>System &amp;password:</translation>
    </message>
    <message>
        <source>系统用户名(&amp;M)：</source>
        <translation>System user na&amp;me:</translation>
    </message>
    <message>
        <source>结转前摘要(&amp;Y)</source>
        <translation>Summary (&amp;Y)</translation>
    </message>
    <message>
        <source>结转成效(&amp;R)</source>
        <translation>&amp;Result</translation>
    </message>
    <message>
        <source>结转新账套成功！</source>
        <translation>The new account set has been carried forward successfully!</translation>
    </message>
    <message>
        <source>结转账套会计年度(&amp;Y)：</source>
        <translation>Accounting &amp;year:</translation>
    </message>
    <message>
        <source>结转账套会计年度不合法！</source>
        <translation>The accounting year is invalid!</translation>
    </message>
    <message>
        <source>结转账套会计年度不能为空！</source>
        <translation>The accounting year cannot be empty!</translation>
    </message>
    <message>
        <source>结转账套会计期间(&amp;Z)：</source>
        <translation>Accounting period (&amp;Z):</translation>
    </message>
    <message>
        <source>结转账套会计期间不合法！</source>
        <translation>The accounting period is invalid!</translation>
    </message>
    <message>
        <source>结转账套会计期间不能为空！</source>
        <translation>The accounting period cannot be empty!</translation>
    </message>
    <message>
        <source>该账套未启用,不能进行结转!</source>
        <translation>The account set is not in use; it cannot be carried forward!</translation>
    </message>
    <message>
        <source>说明：</source>
        <translation>Note:</translation>
    </message>
    <message>
        <source>读eKey中的用户ID错误，请稍后再试。</source>
        <translation>Error reading the user ID from the eKey. Try again later.</translation>
    </message>
    <message>
        <source>账套(&amp;H)：</source>
        <translation>Account set (&amp;H):</translation>
    </message>
    <message>
        <source>账套号(&amp;C)：</source>
        <translation>Account set number (&amp;C):</translation>
    </message>
    <message>
        <source>账套号:</source>
        <translation>Account set number: </translation>
    </message>
    <message>
        <source>账套名(&amp;B)：</source>
        <translation>Account set name (&amp;B):</translation>
    </message>
    <message>
        <source>账套名:</source>
        <translation>Account set name: </translation>
    </message>
    <message>
        <source>账套实体名:</source>
        <translation>Database: </translation>
    </message>
    <message>
        <source>账套数据一致性检查成功完成。</source>
        <translation>The consistency check of the account set data completed successfully.</translation>
    </message>
    <message>
        <source>账套管理口令(&amp;P)：</source>
        <translation>Administrator &amp;password:</translation>
    </message>
    <message>
        <source>账套管理用户名(&amp;M)：</source>
        <translation>Ad&amp;ministrator:</translation>
    </message>
    <message>
        <source>账套结转工具</source>
        <translation>Account Set Carry-Forward Tool</translation>
    </message>
    <message>
        <source>请稍候</source>
        <translation>Please wait</translation>
    </message>
    <message>
        <source>/参数有误/</source>
        <translation>/invalid parameter/</translation>
    </message>
    <message>
        <source>执行%1出错,%2</source>
        <translation>Error executing %1, %2</translation>
    </message>
    <message>
        <source>正在执行:%1</source>
        <translation>Executing: %1</translation>
    </message>
    <message>
        <source>正在检查[%1]时执行%2出错，原因：%3</source>
        <translation>Error executing %2 while checking [%1]. Reason: %3</translation>
    </message>
    <message>
        <source>青岚提示</source>
        <translation>Qinglan Message</translation>
    </message>
    <message>
        <source>数据库连接不成功，请确认数据库服务是否存在，并输入正确的用户名及密码。</source>
        <translation>The database connection failed. Please make sure the database service exists, and enter a correct user name and password.</translation>
    </message>
    <message>
        <source>目标数据库的账套名重复！</source>
        <translation>The account set name of the target database already exists!</translation>
    </message>
    <message>
        <source>目标数据库的账套号重复！</source>
        <translation>The account set number of the target database already exists!</translation>
    </message>
    <message>
        <source>错误描述:</source>
        <translation>Error description:</translation>
    </message>
    <message>
        <source>登录的用户名/口令/数据库服务器名有误，请重新输入!</source>
        <translation>The user name, password or database server name is wrong. Please enter them again!</translation>
    </message>
    <message>
        <source>当前用户无权修改数据库，请以系统管理员身份运行安装程序！</source>
        <translation>The current user has no right to change the database. Please run the set-up program as the system administrator!</translation>
    </message>
    <message>
        <source>修改账套参数表有误！</source>
        <translation>Error changing the account set registry table!</translation>
    </message>
    <message>
        <source>数据库</source>
        <translation>Database </translation>
    </message>
    <message>
        <source>连接失败！</source>
        <translation> connection failed!</translation>
    </message>
    <message>
        <source>在读账套信息时出错!</source>
        <translation>Error reading the account set information!</translation>
    </message>
    <message>
        <source>删除账套失败！请检查账套是否正在使用!</source>
        <translation>Deleting the account set failed! Please check whether the account set is in use!</translation>
    </message>
    <message>
        <source>完全备份</source>
        <translation>Full backup</translation>
    </message>
    <message>
        <source>备份失败！</source>
        <translation>Backup failed!</translation>
    </message>
    <message>
        <source>在写服务器端文件时出错</source>
        <translation>Error writing the file on the server</translation>
    </message>
    <message>
        <source>在写服务器端说明性文件时出错!</source>
        <translation>Error writing the description file on the server!</translation>
    </message>
    <message>
        <source>在写账套信息时出错!</source>
        <translation>Error writing the account set information!</translation>
    </message>
    <message>
        <source>用于恢复的数据文件</source>
        <translation>The backup file for the restore </translation>
    </message>
    <message>
        <source>不存在，恢复失败!</source>
        <translation> does not exist; the restore failed!</translation>
    </message>
    <message>
        <source>用于增量恢复的最近完全备份的数据文件</source>
        <translation>The latest full backup file for the differential restore </translation>
    </message>
    <message>
        <source>恢复失败！已经存在这样的数据实体名了</source>
        <translation>Restore failed! A database of this name exists already.</translation>
    </message>
    <message>
        <source>恢复失败!</source>
        <translation>Restore failed!</translation>
    </message>
    <message>
        <source>恢复失败！Oracle上不能恢复!!</source>
        <translation>Restore failed! This restore is not available on Oracle!!</translation>
    </message>
    <message>
        <source>结转失败！已经存在这样的数据实体名了</source>
        <translation>Carry-forward failed! A database of this name exists already.</translation>
    </message>
    <message>
        <source>Oracle 暂未实现此功能。</source>
        <translation>This function is not yet available on Oracle.</translation>
    </message>
    <message>
        <source>无法备份数据库</source>
        <translation>The database cannot be backed up. </translation>
    </message>
    <message>
        <source>无法恢复数据库</source>
        <translation>The database cannot be restored. </translation>
    </message>
    <message>
        <source>无法进行结转</source>
        <translation>The carry-forward cannot be made. </translation>
    </message>
    <message>
        <source>请检查目录</source>
        <translation>Please check whether the folder </translation>
    </message>
    <message>
        <source>是否存在，以及系统空间是否充足</source>
        <translation> exists and whether there is enough disk space.</translation>
    </message>
    <message>
        <source>当前账套尚未升级到9.1版，优化账套功能不可使用。</source>
        <translation>The account set has not been upgraded to version 9.1; the account set optimisation cannot be used.</translation>
    </message>
    <message>
        <source>优化账套失败.</source>
        <translation>Optimising the account set failed.</translation>
    </message>
    <message>
        <source>单位名称未设置!</source>
        <translation>The company name is not set!</translation>
    </message>
    <message>
        <source>会计期间未设置!</source>
        <translation>The accounting periods are not set!</translation>
    </message>
    <message>
        <source>当前会计年度不正确!</source>
        <translation>The current accounting year is not correct!</translation>
    </message>
    <message>
        <source>启用会计期间不正确!</source>
        <translation>The starting accounting period is not correct!</translation>
    </message>
    <message>
        <source>会计期间定义不正确!</source>
        <translation>The accounting period definition is not correct!</translation>
    </message>
    <message>
        <source>原因:</source>
        <translation>Reason:</translation>
    </message>
    <message>
        <source>语句</source>
        <translation>The statement </translation>
    </message>
    <message>
        <source>无法执行,</source>
        <translation> cannot be run,</translation>
    </message>
    <message>
        <source>语句成功执行</source>
        <translation>The statement ran successfully</translation>
    </message>
    <message>
        <source>根据设置取消执行</source>
        <translation>Not run, as its condition says</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>The file </translation>
    </message>
    <message>
        <source>不存在，执行出错</source>
        <translation> does not exist; the statement failed</translation>
    </message>
    <message>
        <source>语句中的文件名没有以"&gt;"结束</source>
        <translation>A file name in the statement is not ended by "&gt;"</translation>
    </message>
    <message>
        <source>数据库升级失败！SQL文件不全或SQL语句有误!</source>
        <translation>Upgrading the database failed! SQL files are missing or an SQL statement is wrong!</translation>
    </message>
    <message>
        <source>结转数据失败！</source>
        <translation>Carrying the data forward failed!</translation>
    </message>
    <message>
        <source>%1的当前业务期间大于结转账套会计期间,不能结转新账套,请检查。</source>
        <translation>The current business period of %1 is later than the accounting period of the carry-forward, so the new account set cannot be made. Please check.</translation>
    </message>
    <message>
        <source>设置信息失败！</source>
        <translation>Setting the account set's information failed!</translation>
    </message>
    <message>
        <source>取结转日期失败</source>
        <translation>The carry-forward date could not be read</translation>
    </message>
    <message>
        <source>正在执行结转账套的SQL文件</source>
        <translation>Running the carry-forward SQL file</translation>
    </message>
    <message>
        <source>账套结转的列表文件(</source>
        <translation>The carry-forward list file (</translation>
    </message>
    <message>
        <source>)不存在。</source>
        <translation>) does not exist.</translation>
    </message>
    <message>
        <source>源账套系统数据不完整。</source>
        <translation>The account set's system data is incomplete.</translation>
    </message>
    <message>
        <source>账套结转所需的SQL文件'%1'不存在。</source>
        <translation>The SQL file '%1' that the carry-forward needs does not exist.</translation>
    </message>
    <message>
        <source>账套结转的文件(%1)不存在。</source>
        <translation>The carry-forward file (%1) does not exist.</translation>
    </message>
    <message>
        <source>执行文件：</source>
        <translation>Script file: </translation>
    </message>
    <message>
        <source>删除数据失败！</source>
        <translation>Deleting the data failed!</translation>
    </message>
    <message>
        <source>初始化</source>
        <translation>Initialization</translation>
    </message>
    <message>
        <source>应收应付结转新账套成功......</source>
        <translation>Receivables and payables carried into the new account set......</translation>
    </message>
    <message>
        <source>成本管理结转新账套成功......</source>
        <translation>Cost management carried into the new account set......</translation>
    </message>
    <message>
        <source>现金管理结转新账套成功......</source>
        <translation>Cash management carried into the new account set......</translation>
    </message>
    <message>
        <source>总账系统结转新账套成功......</source>
        <translation>General ledger carried into the new account set......</translation>
    </message>
    <message>
        <source>作业成本结转新账套成功......</source>
        <translation>Activity-based costing carried into the new account set......</translation>
    </message>
    <message>
        <source>标准成本结转新账套成功......</source>
        <translation>Standard costing carried into the new account set......</translation>
    </message>
    <message>
        <source>预算管理结转新账套成功......</source>
        <translation>Budget management carried into the new account set......</translation>
    </message>
    <message>
        <source>工资管理结转新账套成功......</source>
        <translation>Payroll carried into the new account set......</translation>
    </message>
    <message>
        <source>供应链管理结转新账套成功......</source>
        <translation>Supply chain management carried into the new account set......</translation>
    </message>
    <message>
        <source>HR考勤管理结转新账套成功......</source>
        <translation>HR attendance carried into the new account set......</translation>
    </message>
    <message>
        <source>HR工作流日志结转新账套成功......</source>
        <translation>HR workflow log carried into the new account set......</translation>
    </message>
    <message>
        <source>HR系统日志结转新账套成功......</source>
        <translation>HR system log carried into the new account set......</translation>
    </message>
    <message>
        <source>HR消息及任务结转新账套成功......</source>
        <translation>HR messages and tasks carried into the new account set......</translation>
    </message>
    <message>
        <source>精益管理结转新账套成功......</source>
        <translation>Lean management carried into the new account set......</translation>
    </message>
    <message>
        <source>工资系统启用了工资分类别结账，且工资类别的结账期间发放次数不一致，不能进行账套结转，请将所有工资类别结账到同一期间和发放次数，再进行账套结转。</source>
        <translation>Payroll closes its periods by payroll category, and the categories stand at different periods or payment runs, so the account set cannot be carried forward. Close all payroll categories to the same period and payment run, then carry the account set forward.</translation>
    </message>
    <message>
        <source>工资系统已有基金初始数据，但还没有结束基金初始化，不能进行账套结转，请先结束基金初始化，再进行账套结转。</source>
        <translation>Payroll holds initial fund data but its fund initialisation is not finished, so the account set cannot be carried forward. Finish the fund initialisation first, then carry the account set forward.</translation>
    </message>
    <message>
        <source>工资系统结转账套的新年期必须大于源账套的当前年期。</source>
        <translation>For payroll, the new year and period of the carried account set must be later than the source account set's current year and period.</translation>
    </message>
    <message>
        <source>恢复账套失败！</source>
        <translation>Restoring the account set failed!</translation>
    </message>
    <message>
        <source>恢复账套失败！错误描述:</source>
        <translation>Restoring the account set failed! Error description:</translation>
    </message>
    <message>
        <source>新账套的数据库名都已被同时进行的其他结转或已有的数据库占用：</source>
        <translation>The database names for the new account set are all held by other carry-forwards running at the same time or by existing databases: </translation>
    </message>
    <message>
        <source>没有设置帐套结转期间</source>
        <translation>The carry-forward period of the account set is not set.</translation>
    </message>
    <message>
        <source>单据结转设置中没有单据类型%1。</source>
        <translation>Bill type %1 is not in the bill settlement configuration.</translation>
    </message>
    <message>
        <source>正在初始化检查数据</source>
        <translation>Initialising the check data</translation>
    </message>
    <message>
        <source>初始化检查数据出错!原因:%1</source>
        <translation>Initialising the check data failed! Reason: %1</translation>
    </message>
    <message>
        <source>正在初始化检查项</source>
        <translation>Initialising the check items</translation>
    </message>
    <message>
        <source>正在检查：%1</source>
        <translation>Checking: %1</translation>
    </message>
    <message>
        <source>检查完成</source>
        <translation>Check finished</translation>
    </message>
    <message>
        <source>升级前检查出错!原因:%1</source>
        <translation>The pre-upgrade check failed! Reason: %1</translation>
    </message>
    <message>
        <source>保存升级检查报告失败！原因：%1</source>
        <translation>Saving the upgrade check report failed! Reason: %1</translation>
    </message>
    <message>
        <source>供应链</source>
        <translation>Supply chain</translation>
    </message>
    <message>
        <source>应收应付</source>
        <translation>Receivables and payables</translation>
    </message>
    <message>
        <source>制造</source>
        <translation>Manufacturing</translation>
    </message>
    <message>
        <source>Velkor</source>
        <translation>Velkor</translation>
    </message>
    <message>
        <source>HR</source>
        <translation>HR</translation>
    </message>
    <message>
        <source>财务</source>
        <translation>Finance</translation>
    </message>
    <message>
        <source>基础</source>
        <translation>Basic data</translation>
    </message>
    <message>
        <source>公用</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>正在检测源数据库账套信息......</source>
        <translation>Checking the source account set......</translation>
    </message>
    <message>
        <source>检测源数据库账套信息成功......</source>
        <translation>The source account set checked......</translation>
    </message>
    <message>
        <source>源数据库无效，无法检测其账套信息。</source>
        <translation>The source database is not valid; its account-set information cannot be checked.</translation>
    </message>
    <message>
        <source>正在检测目标数据库账套信息......</source>
        <translation>Checking the target server......</translation>
    </message>
    <message>
        <source>检测目标数据库账套信息成功......</source>
        <translation>The target server checked......</translation>
    </message>
    <message>
        <source>目标数据库无效，无法检测其账套信息。</source>
        <translation>The target database server is not valid; its account-set information cannot be checked.</translation>
    </message>
    <message>
        <source>正在备份账套......</source>
        <translation>Backing up the account set......</translation>
    </message>
    <message>
        <source>备份账套成功......</source>
        <translation>Account set backed up......</translation>
    </message>
    <message>
        <source>备份账套失败。</source>
        <translation>The account set could not be backed up.</translation>
    </message>
    <message>
        <source>正在恢复账套......</source>
        <translation>Restoring the account set......</translation>
    </message>
    <message>
        <source>恢复账套成功......</source>
        <translation>Account set restored......</translation>
    </message>
    <message>
        <source>恢复账套失败。</source>
        <translation>The account set could not be restored.</translation>
    </message>
    <message>
        <source>正在结转新账套数据......</source>
        <translation>Carrying data into the new account set......</translation>
    </message>
    <message>
        <source>结转新账套数据成功......</source>
        <translation>Data carried into the new account set......</translation>
    </message>
    <message>
        <source>结转新账套数据失败。</source>
        <translation>The data could not be carried into the new account set.</translation>
    </message>
    <message>
        <source>固定资产结转新账套数据......</source>
        <translation>Fixed assets: carrying data into the new account set......</translation>
    </message>
    <message>
        <source>固定资产结转新账套数据成功......</source>
        <translation>Fixed assets carried into the new account set......</translation>
    </message>
    <message>
        <source>固定资产结转新账套数据失败。</source>
        <translation>Fixed assets could not be carried into the new account set.</translation>
    </message>
    <message>
        <source>现金管理结转新账套数据......</source>
        <translation>Cash management: carrying data into the new account set......</translation>
    </message>
    <message>
        <source>现金管理结转新账套数据失败。</source>
        <translation>Cash management could not be carried into the new account set.</translation>
    </message>
    <message>
        <source>正在删除新账套不用的数据......</source>
        <translation>Deleting data the new account set does not use......</translation>
    </message>
    <message>
        <source>删除新账套不用的数据成功......</source>
        <translation>Data the new account set does not use deleted......</translation>
    </message>
    <message>
        <source>删除新账套不用的数据失败。</source>
        <translation>The data the new account set does not use could not be deleted.</translation>
    </message>
    <message>
        <source>正在设置新账套信息......</source>
        <translation>Setting up the new account set......</translation>
    </message>
    <message>
        <source>设置新账套信息失败。</source>
        <translation>The new account set could not be set up.</translation>
    </message>
    <message>
        <source>正在结转新账套准备相关系统数据......</source>
        <translation>Preparing the new account set's system data......</translation>
    </message>
    <message>
        <source>结转新账套准备相关数据成功......</source>
        <translation>The new account set's system data prepared......</translation>
    </message>
    <message>
        <source>结转新账套准备相关系统数据失败。</source>
        <translation>The new account set's system data could not be prepared.</translation>
    </message>
    <message>
        <source>正在结转新账套相关系统数据......</source>
        <translation>Carrying the subsystems' data into the new account set......</translation>
    </message>
    <message>
        <source>结转新账套数据相关系统成功......</source>
        <translation>The subsystems' data carried into the new account set......</translation>
    </message>
    <message>
        <source>结转新账套相关系统数据失败。</source>
        <translation>The subsystems' data could not be carried into the new account set.</translation>
    </message>
    <message>
        <source>账套结转成功......</source>
        <translation>The account set has been carried forward......</translation>
    </message>
    <message>
        <source>正在注册新结转账套......</source>
        <translation>Registering the new account set......</translation>
    </message>
    <message>
        <source>注册新结转账套成功......</source>
        <translation>New account set registered......</translation>
    </message>
    <message>
        <source>账套结转成功，但注册新结转账套不成功!</source>
        <translation>The account set has been carried forward, but the new account set could not be registered!</translation>
    </message>
    <message>
        <source>账套结转失败。错误号：</source>
        <translation>The carry-forward failed. Error number: </translation>
    </message>
    <message>
        <source>错误：</source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>错误来源：</source>
        <translation>Source: </translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Execute</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>SQL模版</source>
        <translation>SQL Template</translation>
    </message>
    <message>
        <source>SQL语句</source>
        <translation>SQL statements</translation>
    </message>
    <message>
        <source>保存SQL文件（CTRL+S）</source>
        <translation>Save the SQL file (CTRL+S)</translation>
    </message>
    <message>
        <source>执行SQL命令（CTRL+E）</source>
        <translation>Execute the SQL commands (CTRL+E)</translation>
    </message>
    <message>
        <source>对SQL模版,请更改相关参数后将SQL拷贝到[查询分析器]中执行，执行后请回到向导界面[重新检查]</source>
        <translation>This is an SQL template: change its parameters, copy the SQL into [Query Analyzer] and run it there, then come back to the wizard and choose [Recheck]</translation>
    </message>
    <message>
        <source>保存SQL文件</source>
        <translation>Save SQL File</translation>
    </message>
    <message>
        <source>SQL文本 (*.sql)|*.sql</source>
        <translation>SQL Text (*.sql)|*.sql</translation>
    </message>
    <message>
        <source>保存Txt文件</source>
        <translation>Save Text File</translation>
    </message>
    <message>
        <source>Txt文本 (*.Txt)|*.Txt</source>
        <translation>Text Files (*.Txt)|*.Txt</translation>
    </message>
    <message>
        <source>文件已存在，是否要覆盖？</source>
        <translation> already exists. Do you want to replace it?</translation>
    </message>
    <message>
        <source>保存文件失败，原因:%1</source>
        <translation>Failed to save the file. Reason: %1</translation>
    </message>
    <message>
        <source>将执行下面文本框中所有SQL语句，是否继续？</source>
        <translation>All SQL statements in the text box below will be run. Continue?</translation>
    </message>
    <message>
        <source>执行成功!</source>
        <translation>Run successfully!</translation>
    </message>
    <message>
        <source>执行Sql语句出错，原因：%1</source>
        <translation>Error running the SQL statements. Reason: %1</translation>
    </message>
    <message>
        <source>数据有效性检查</source>
        <translation>Data Validity Check</translation>
    </message>
    <message>
        <source>选择操作</source>
        <translation>Choose the operation</translation>
    </message>
    <message>
        <source>升级当前账套</source>
        <translation>Upgrade the current account set</translation>
    </message>
    <message>
        <source>结转到新账套</source>
        <translation>Carry forward into a new account set</translation>
    </message>
    <message>
        <source>发现错误后继续检查</source>
        <translation>Go on checking after an error is found</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>注意：在检测数据有效性的同时将尝试修复一些无效的数据，并生成日志文件Rplog</source>
        <translation>Note: while checking the data's validity, the check tries to repair some invalid data and writes the log file Rplog</translation>
    </message>
    <message>
        <source>.Log于系统目录的RZCOM目录中，请查看。</source>
        <translation>.Log in the RZCOM folder of the system folder; please read it.</translation>
    </message>
    <message>
        <source>－[</source>
        <translation> - [</translation>
    </message>
    <message>
        <source>数据有效性查完成，可以继续!</source>
        <translation>The data validity check is complete; you can go on!</translation>
    </message>
    <message>
        <source>账套数据错误信息</source>
        <translation>Account Set Data Errors</translation>
    </message>
    <message>
        <source>选择路径</source>
        <translation>Choose a Folder</translation>
    </message>
    <message>
        <source>服务器</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>选择备份文件</source>
        <translation>Choose a Backup File</translation>
    </message>
    <message>
        <source>MB空闲）</source>
        <translation>MB free)</translation>
    </message>
    <message>
        <source>在读服务器端的备份说明文件时出错！</source>
        <translation>An error occurred while reading the backup description file on the server!</translation>
    </message>
    <message>
        <source>选择数据库实体</source>
        <translation>Select Database</translation>
    </message>
    <message>
        <source>账套列表：</source>
        <translation>Account sets:</translation>
    </message>
    <message>
        <source>所有(&amp;A)</source>
        <translation>&amp;All</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>账套名称</source>
        <translation>Account Set Name</translation>
    </message>
    <message>
        <source>数据库实体</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>不通过</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>展开</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>折叠</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>菜单栏</source>
        <translation>Menu bar</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>已修复通过</source>
        <translation>Repaired, passed</translation>
    </message>
    <message>
        <source>已修复不通过</source>
        <translation>Repaired, still failing</translation>
    </message>
    <message>
        <source>检查结果:%1(%2)</source>
        <translation>Result: %1 (%2)</translation>
    </message>
    <message>
        <source>标识</source>
        <translation>Flag</translation>
    </message>
    <message>
        <source>子系统</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>检查项</source>
        <translation>Check item</translation>
    </message>
    <message>
        <source>详细说明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>检查结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>结果查看</source>
        <translation>Findings</translation>
    </message>
    <message>
        <source>修复方式</source>
        <translation>Repair scheme</translation>
    </message>
    <message>
        <source>修复说明</source>
        <translation>Repair note</translation>
    </message>
    <message>
        <source>修复</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>检查逻辑</source>
        <translation>Check logic</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>模版</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>检查结果处理</source>
        <translation>Check Results</translation>
    </message>
    <message>
        <source>详细说明，修复说明列可通过F7查看完整描述</source>
        <translation>Press F7 in the Description or Repair note column to read the whole text</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>全部修复</source>
        <translation>Repair all</translation>
    </message>
    <message>
        <source>重检</source>
        <translation>Recheck</translation>
    </message>
    <message>
        <source>重新检查</source>
        <translation>Check the items again</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>注意：详细说明，修复说明列可通过F7查看完整描述。  修复流程：对检查不通过的项目先[查看]检查结果--分析后选择[修复方式]--按照[修复说明]进行[修复](若手工修复请[重新检查])</source>
        <translation>Note: press F7 in the Description or Repair note column to read the whole text.  To repair: for a failed item first [View] its findings, then choose a [Repair scheme] and [Repair] as the [Repair note] says (after a repair by hand, [Recheck]).</translation>
    </message>
    <message>
        <source>开始进行修复</source>
        <translation>Starting the repair</translation>
    </message>
    <message>
        <source>修复后仍存在非法数据，可能存在其他相关未修复检查点或无法自动修复全部非法数据。</source>
        <translation>Invalid data remains after the repair: related check items may still be unrepaired, or not all of the data can be repaired automatically.</translation>
    </message>
    <message>
        <source>请修复其他检查点或选择其他修复方案。</source>
        <translation>Please repair the other check items or choose another repair scheme.</translation>
    </message>
    <message>
        <source>正在修复:%1</source>
        <translation>Repairing: %1</translation>
    </message>
    <message>
        <source>正在打开修复模版:%1</source>
        <translation>Opening the repair template: %1</translation>
    </message>
    <message>
        <source>修复数据出错,错误原因:%1</source>
        <translation>Error repairing the data. Reason: %1</translation>
    </message>
    <message>
        <source>您未进行修复,是否按照所选修复方式进行修复?</source>
        <translation>You have not repaired the data. Repair it now with the chosen repair schemes?</translation>
    </message>
    <message>
        <source>判断是否有检查点需要修复时出错,错误原因:%1</source>
        <translation>Error finding out whether any check item needs a repair. Reason: %1</translation>
    </message>
    <message>
        <source>查看检查结果出错，原因%1</source>
        <translation>Error viewing the check result. Reason: %1</translation>
    </message>
    <message>
        <source>查看检查逻辑时出错,错误原因:%1</source>
        <translation>Error viewing the check logic. Reason: %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>现金管理结转新账套数据成功......</source>
        <translation>Cash management data carried into the new account set......</translation>
    </message>
    <message>
        <source>账套管理库%1无法使用：%2。</source>
        <translation>The account-set store %1 cannot be used: %2.</translation>
    </message>
    <message>
        <source>文件已损坏或不是账套管理库</source>
        <translation>the file is damaged or is not an account-set store</translation>
    </message>
    <message>
        <source>无法读写该文件</source>
        <translation>the file cannot be read or written</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>文件正被其他程序使用</source>
        <translation>another program is using the file</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>内部错误%1</source>
        <translation>internal error %1</translation>
    </message>
    <message>
        <source>所选数据库不是已登记的账套，不能结转。</source>
        <translation>The database chosen is not a registered account set and cannot be carried forward.</translation>
    </message>
    <message>
        <source>路径：</source>
        <translation>Path:</translation>
    </message>
    <message>
        <source>连接字符串无法读取：%1</source>
        <translation>The connection string cannot be read: %1</translation>
    </message>
    <message>
        <source>连接字符串没有指明提供程序。</source>
        <translation>The connection string names no provider.</translation>
    </message>
    <message>
        <source>连接字符串打开的是数据库“%1”，而不是“%2”。</source>
        <translation>The connection string opens the database "%1", not "%2".</translation>
    </message>
    <message>
        <source>连接字符串指明的是服务器“%1”，而不是“%2”。</source>
        <translation>The connection string names the server "%1", not "%2".</translation>
    </message>
    <message>
        <source>账套号为空。</source>
        <translation>The account number is empty.</translation>
    </message>
    <message>
        <source>账套号超过%1个字符。</source>
        <translation>The account number is longer than %1 characters.</translation>
    </message>
    <message>
        <source>账套名称为空。</source>
        <translation>The account-set name is empty.</translation>
    </message>
    <message>
        <source>账套名称超过%1个字符。</source>
        <translation>The account-set name is longer than %1 characters.</translation>
    </message>
    <message>
        <source>数据库名为空。</source>
        <translation>The database name is empty.</translation>
    </message>
    <message>
        <source>数据库名超过%1个字符。</source>
        <translation>The database name is longer than %1 characters.</translation>
    </message>
    <message>
        <source>服务器名为空。</source>
        <translation>The server name is empty.</translation>
    </message>
    <message>
        <source>服务器名超过%1个字符。</source>
        <translation>The server name is longer than %1 characters.</translation>
    </message>
    <message>
        <source>数据库版本为空。</source>
        <translation>The database version is empty.</translation>
    </message>
    <message>
        <source>数据库版本超过%1个字符。</source>
        <translation>The database version is longer than %1 characters.</translation>
    </message>
    <message>
        <source>账套名称“%1”含有单引号。</source>
        <translation>The account-set name "%1" holds a quote.</translation>
    </message>
    <message>
        <source>数据库名“%1”含有单引号。</source>
        <translation>The database name "%1" holds a quote.</translation>
    </message>
    <message>
        <source>账套类型%1不是有效的类型。</source>
        <translation>The account-set type %1 is not a valid type.</translation>
    </message>
    <message>
        <source>账套管理不认识数据库系统%1。</source>
        <translation>The database system %1 is not one the account-set manager knows.</translation>
    </message>
    <message>
        <source>账套号“%1”已经登记。</source>
        <translation>The account number "%1" is registered already.</translation>
    </message>
    <message>
        <source>服务器“%2”上的数据库“%1”已经登记。</source>
        <translation>The database "%1" on the server "%2" is registered already.</translation>
    </message>
    <message>
        <source>数据库“%2”上已经登记了名为“%1”的账套。</source>
        <translation>An account set named "%1" is registered already on the database "%2".</translation>
    </message>
    <message>
        <source>没有以编号“%1”登记的账套。</source>
        <translation>No account set is registered under the id "%1".</translation>
    </message>
    <message>
        <source>没有以数据库“%1”登记的账套。</source>
        <translation>No account set is registered with the database "%1".</translation>
    </message>
    <message>
        <source>本进程没有当前账套。</source>
        <translation>No account set is current in this process.</translation>
    </message>
    <message>
        <source>新年度“%1”和期间“%2”不是有效的会计期间。</source>
        <translation>The new year "%1" and period "%2" are not a valid period.</translation>
    </message>
    <message>
        <source>帮助主题%1</source>
        <translation>Help topic %1</translation>
    </message>
    <message>
        <source>结转步骤</source>
        <translation>Carry-forward steps</translation>
    </message>
    <message>
        <source>结转结果</source>
        <translation>Carry-forward result</translation>
    </message>
</context>
</TS>
