#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace subscriptions {
class FeedFinder;
class ScratchFolder;
struct Finding;
}

// "Add Feed…": takes the address of a feed or of a site, fetches it while
// the window goes on, and subscribes the feed, or the feed the page
// announces; when it announces several, the person picks one in a list.
// Whatever goes wrong is said in the dialog, which stays open for another
// try.
class AddFeedDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddFeedDialog(QWidget* parent = nullptr);
    ~AddFeedDialog() override;

    QLineEdit* addressField() const { return _address; }
    QListWidget* choiceList() const { return _choices; }
    QLabel* messageLabel() const { return _message; }
    QPushButton* subscribeButton() const { return _subscribe; }
    bool isLooking() const;

    // Cancels a fetch under way.
    void reject() override;

signals:
    // Once the feed is saved in the store.
    void subscribed(const QString& feedAddress);

private:
    void subscribeClicked();
    void look(const std::string& address);
    void found(const subscriptions::Finding& finding);
    void offerChoices(const subscriptions::Finding& finding);
    // The title, when the feed itself was fetched, names it until its first
    // refresh.
    void subscribe(const std::string& feedAddress, const std::string& page,
                   const std::optional<std::string>& title = std::nullopt);
    void showMessage(const QString& text);
    void setLooking(bool looking);
    void updateButton();

    QLineEdit* _address;
    QListWidget* _choices;
    QLabel* _message;
    QDialogButtonBox* _buttons;
    QPushButton* _subscribe;
    std::unique_ptr<subscriptions::ScratchFolder> _folder;
    std::unique_ptr<subscriptions::FeedFinder> _finder;
    // The page whose feeds the list offers.
    std::string _page;
};
