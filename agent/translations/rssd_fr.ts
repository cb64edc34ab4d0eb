<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>RSSDAppController</name>
    <message>
        <source>Untitled</source>
        <extracomment>Reported for a feed document that has no RSS channel title.</extracomment>
        <translation>Sans titre</translation>
    </message>
</context>
</TS>
