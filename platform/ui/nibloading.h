#pragma once

#include <QString>

class QIODevice;
class QObject;
class QWidget;

namespace platform {

// Builds the objects of a nib (a Qt Designer .ui file) and connects them.
//
// Beside Qt's own widgets, a nib may name any class registered with
// platform::registerClass. Two dynamic properties of its top-level widget
// say what a .ui file cannot say by itself:
//
//   nibObjects      objects that are no widgets (controllers), one a line:
//                   "ClassName objectName"; made by class name, children
//                   of the top-level widget.
//   nibConnections  one a line, in order:
//                   "object.property -> other"       an outlet: `other` (an
//                                                    object of the nib, or
//                                                    "File's Owner") goes in
//                                                    the QObject-pointer
//                                                    property
//                   "object.property = text"         a value, converted to
//                                                    the property's type (a
//                                                    string list: comma-
//                                                    separated)
//                   "object.property <- other.a.b"   a binding: the property
//                                                    follows the key path a.b
//                                                    of `other`, read again
//                                                    whenever `other` signals
//                                                    a change of a
//
// Loading goes: the widgets and nib objects are made; every object whose
// name is that of a writable QObject-pointer property of the owner (an
// outlet of the owner) is connected to it; the connections are made in
// their order; then every object that has an invokable awakeFromNib(), and
// last the owner, is told that the nib is awake.
//
// Answers the top-level widget (the caller's), or nothing when the file is
// no nib, names an unknown class in nibObjects or holds a connection that
// cannot be made; `error`, when given, then says why.
QWidget* loadNib(QIODevice& file, const QString& resourceFolder, QObject* owner, QWidget* parent,
                 QString* error = nullptr);

// The name under which a connection names the nib's owner.
inline constexpr const char* filesOwnerName = "File's Owner";

} // namespace platform
