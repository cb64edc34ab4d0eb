#pragma once

#include <QList>
#include <QObject>
#include <QStandardItemModel>
#include <QString>

// What the item view tests share: a model described in one line, and a
// target that records the actions sent to it.

// Fills the model from a description such as "A(a1,a2(x)),B": titles, with
// a folder's children in brackets.
inline void appendRows(QStandardItem* parent, const QString& description, qsizetype& at)
{
    while (at < description.size() && description[at] != QLatin1Char(')')) {
        QString title;
        while (at < description.size() && !QStringLiteral("(),").contains(description[at]))
            title.append(description[at++]);
        auto* item = new QStandardItem(title);
        parent->appendRow(item);
        if (at < description.size() && description[at] == QLatin1Char('(')) {
            appendRows(item, description, ++at);
            ++at; // ')'
        }
        if (at < description.size() && description[at] == QLatin1Char(','))
            ++at;
    }
}

inline void fillModel(QStandardItemModel& model, const QString& description)
{
    qsizetype at = 0;
    appendRows(model.invisibleRootItem(), description, at);
}

// The row of the first item with that title, anywhere in the model.
inline QModelIndex itemTitled(const QStandardItemModel& model, const QString& title)
{
    const QList<QStandardItem*> found = model.findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first()->index();
}

class ActionTarget : public QObject {
    Q_OBJECT

public:
    QList<QObject*> senders;

public slots:
    void openAction(QObject* sender) { senders.append(sender); }
};
