#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AddFeedDialog;
class QAction;
class QFileDialog;
class QMessageBox;
class QWidget;

// The File menu's "Add Feed…", "Import OPML…" and "Export OPML…": each
// opens its dialog without blocking the window, and says how it went in a
// dialog (an import's summary, a failure) or in a line for the status bar.
// The feed shelf follows the store file, so it shows what changed.
class SubscriptionActions : public QObject {
    Q_OBJECT

public:
    explicit SubscriptionActions(QWidget* window);

    QAction* addFeedAction() const { return _addFeed; }
    QAction* importAction() const { return _import; }
    QAction* exportAction() const { return _export; }

    // The dialogs now open, if any.
    AddFeedDialog* addFeedDialog() const;
    QFileDialog* fileDialog() const;
    QMessageBox* resultBox() const;

    // What the file dialogs lead to, once a file has been chosen.
    void importFile(const QString& path);
    void exportFile(const QString& path);

signals:
    // A line for the status bar.
    void message(const QString& text);

private:
    void addFeed();
    void chooseFile(bool forImport);
    void showResult(bool failed, const QString& title, const QString& text, const QStringList& details = {});

    QWidget* _window;
    QAction* _addFeed;
    QAction* _import;
    QAction* _export;
    QPointer<AddFeedDialog> _addFeedDialog;
    QPointer<QFileDialog> _fileDialog;
    QPointer<QMessageBox> _resultBox;
};
