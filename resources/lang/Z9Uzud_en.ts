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
</context>
</TS>
