<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>RSSDAppController</name>
    <message>
        <source>Untitled</source>
        <extracomment>Reported for a feed document that has no RSS channel title.</extracomment>
        <translation>無題</translation>
    </message>
</context>
</TS>
