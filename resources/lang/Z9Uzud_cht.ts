<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>Z9Uzud</name>
    <message>
        <source>/参数有误/</source>
        <translation>/參數有誤/</translation>
    </message>
    <message>
        <source>执行%1出错,%2</source>
        <translation>執行%1出錯,%2</translation>
    </message>
    <message>
        <source>正在执行:%1</source>
        <translation>正在執行:%1</translation>
    </message>
    <message>
        <source>正在检查[%1]时执行%2出错，原因：%3</source>
        <translation>正在檢查[%1]時執行%2出錯，原因：%3</translation>
    </message>
    <message>
        <source>青岚提示</source>
        <translation>青嵐提示</translation>
    </message>
</context>
</TS>
