<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Z9Uzud</name>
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
</context>
</TS>
