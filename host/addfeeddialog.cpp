/*
 * Runs the dialog that subscribes to a feed from a typed address. A click checks the address and
 * the store, then hands the address to the finder, whose answer comes back through a callback. A
 * feed, or a page announcing exactly one, is subscribed to at once; a page with several fills the
 * list and waits for a second click. Whether _page is empty tells the two modes apart: empty means
 * the address field counts, otherwise the list does.
 */
#include "host/addfeeddialog.h"

#include "feedstore/rsspersistentstack.h"
#include "subscriptions/feedaddress.h"
#include "subscriptions/feedfinder.h"
#include "subscriptions/openedstore.h"
#include "subscriptions/scratchfolder.h"
#include "subscriptions/subscribing.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// For display only; subscribing and looking up use the full address.
QString shown(const std::string& address)
{
    return QString::fromStdString(subscriptions::addressForDisplay(address));
}

// People type "example.org" as often as "https://example.org/".
std::string addressFrom(const QString& typed)
{
    const std::string text = typed.trimmed().toStdString();
    if (text.find("://") == std::string::npos && subscriptions::isFeedAddress("https://" + text))
        return "https://" + text;
    return text;
}

} // namespace

AddFeedDialog::AddFeedDialog(QWidget* parent)
    : QDialog(parent)
    , _address(new QLineEdit)
    , _choices(new QListWidget)
    , _message(new QLabel)
    , _buttons(new QDialogButtonBox(QDialogButtonBox::Cancel))
{
    setObjectName(QStringLiteral("addFeedDialog"));
    setWindowTitle(tr("Add Feed"));
    setMinimumWidth(480);

    auto* prompt = new QLabel(tr("Address of a feed, or of a site that announces one:"));
    _address->setObjectName(QStringLiteral("address"));
    _address->setPlaceholderText(QStringLiteral("https://example.org/"));
    prompt->setBuddy(_address);
    _choices->setObjectName(QStringLiteral("announcedFeeds"));
    _choices->hide();
    _message->setObjectName(QStringLiteral("message"));
    _message->setWordWrap(true);
    // Addresses and titles come from others: never read as markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The click is handled here and the box's accepted signal is left unconnected, so the dialog
    // stays open until subscribe() calls accept().
    _subscribe = _buttons->addButton(tr("Subscribe"), QDialogButtonBox::AcceptRole);
    _subscribe->setObjectName(QStringLiteral("subscribe"));
    _subscribe->setDefault(true);

    // Adding the widgets to this layout makes the dialog their parent, and so their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(_address);
    layout->addWidget(_choices, 1);
    layout->addWidget(_message);
    layout->addWidget(_buttons);

    connect(_subscribe, &QPushButton::clicked, this, &AddFeedDialog::subscribeClicked);
    connect(_buttons, &QDialogButtonBox::rejected, this, &AddFeedDialog::reject);
    // Emitted for the user's typing only, whereas textChanged, connected below, also follows text
    // set by code. Clearing _page puts the dialog back into address mode, so the button is worked
    // out again.
    connect(_address, &QLineEdit::textEdited, this, [this] {
        // Another address: the feeds of the last page are no longer on offer.
        _choices->clear();
        _choices->hide();
        _page.clear();
        _message->clear();
        updateButton();
    });
    connect(_address, &QLineEdit::textChanged, this, &AddFeedDialog::updateButton);
    connect(_choices, &QListWidget::itemDoubleClicked, this, &AddFeedDialog::subscribeClicked);
    updateButton();
}

// Defined here, where FeedFinder and ScratchFolder are complete types, as deleting them through
// their smart pointers requires.
AddFeedDialog::~AddFeedDialog() = default;

bool AddFeedDialog::isLooking() const
{
    // There is no finder before the first lookup, which counts as not looking.
    return _finder && _finder->isFinding();
}

void AddFeedDialog::reject()
{
    // Cancel and Escape both end up here, so a running lookup is stopped before the dialog closes.
    if (_finder)
        _finder->cancel();
    QDialog::reject();
}

void AddFeedDialog::subscribeClicked()
{
    if (isLooking())
        return;
    // With a page on offer the click means the chosen feed. It returns even when no row is
    // current, so the address is not looked up a second time.
    if (!_page.empty()) {
        if (const QListWidgetItem* chosen = _choices->currentItem())
            subscribe(chosen->data(Qt::UserRole).toString().toStdString(), _page);
        return;
    }
    const std::optional<subscriptions::FeedAddress> address =
        subscriptions::FeedAddress::from(addressFrom(_address->text()));
    if (!address) {
        showMessage(tr("“%1” is not an http or https address.").arg(shown(_address->text().trimmed().toStdString())));
        return;
    }
    platform::Error error;
    const auto store = subscriptions::OpenedStore::open(RSSPersistentStack::storePath(), error);
    if (!store) {
        showMessage(QString::fromStdString(error.description));
        return;
    }
    // A feed we have needs no download.
    if (subscriptions::isSubscribed(store->context(), *address)) {
        showMessage(tr("You are already subscribed to %1.").arg(shown(address->written())));
        return;
    }
    look(address->written());
}

void AddFeedDialog::look(const std::string& address)
{
    // The folder is kept for later lookups. If it could not be made it is dropped again, so the
    // next click makes a new attempt.
    if (!_folder)
        _folder = std::make_unique<subscriptions::ScratchFolder>();
    if (_folder->path().empty()) {
        showMessage(QString::fromStdString(_folder->error()));
        _folder.reset();
        return;
    }
    // Created only once the folder is known to have a path, and then reused.
    if (!_finder)
        _finder = std::make_unique<subscriptions::FeedFinder>(_folder->path());
    // Both calls come before find(), so that an answer arriving during that call has the last word
    // on the fields and the message.
    setLooking(true);
    showMessage(tr("Looking at %1…").arg(shown(address)));
    _finder->find(address, [this](const subscriptions::Finding& finding) { found(finding); });
}

void AddFeedDialog::found(const subscriptions::Finding& finding)
{
    setLooking(false);
    if (!finding.discovery) {
        showMessage(QString::fromStdString(finding.error));
        return;
    }
    const subscriptions::Discovery& discovery = *finding.discovery;
    switch (discovery.kind) {
    case subscriptions::Discovery::Kind::Feed:
        // The empty page says that the address was itself the feed, which decides the wording if
        // it is already subscribed to.
        subscribe(finding.address, {}, discovery.title);
        return;
    case subscriptions::Discovery::Kind::Neither:
        showMessage(tr("%1 is neither a feed (RSS, RDF or Atom) nor a web page.").arg(shown(finding.address)));
        return;
    case subscriptions::Discovery::Kind::WebPage:
        break;
    }
    // No feed gives a message, one is subscribed to without asking, and two or more are listed.
    if (discovery.feeds.empty())
        showMessage(tr("The page %1 announces no feed.").arg(shown(finding.address)));
    else if (discovery.feeds.size() == 1)
        subscribe(discovery.feeds.front().address, finding.address);
    else
        offerChoices(finding);
}

void AddFeedDialog::offerChoices(const subscriptions::Finding& finding)
{
    // Switches the dialog to choosing, for subscribeClicked and updateButton alike.
    _page = finding.address;
    _choices->clear();
    for (const subscriptions::AnnouncedFeed& feed : finding.discovery->feeds) {
        const QString address = shown(feed.address);
        // Constructed with the list as its parent, the item adds itself and belongs to the list,
        // whose clear() deletes it.
        auto* item = new QListWidgetItem(
            feed.title ? QStringLiteral("%1 — %2").arg(QString::fromStdString(*feed.title), address) : address,
            _choices);
        // The row's text is the display form, so the full address travels with the item for
        // subscribeClicked to read back.
        item->setData(Qt::UserRole, QString::fromStdString(feed.address));
    }
    // A current row from the start lets the Subscribe button work without a selection first;
    // updateButton below depends on it.
    _choices->setCurrentRow(0);
    _choices->show();
    _choices->setFocus();
    showMessage(tr("%1 announces %2 feeds. Choose the one to subscribe to.")
                    .arg(shown(finding.address))
                    .arg(finding.discovery->feeds.size()));
    updateButton();
}

// The last step of every path. Each failure shows its reason and leaves the dialog open, so the
// user can try again.
void AddFeedDialog::subscribe(const std::string& feedAddress, const std::string& page,
                              const std::optional<std::string>& title)
{
    platform::Error error;
    const auto store = subscriptions::OpenedStore::open(RSSPersistentStack::storePath(), error);
    if (!store) {
        showMessage(QString::fromStdString(error.description));
        return;
    }
    const std::optional<subscriptions::FeedAddress> address = subscriptions::FeedAddress::from(feedAddress);
    if (!address) {
        showMessage(tr("“%1” is not an http or https address.").arg(shown(feedAddress)));
        return;
    }
    // Checked again although subscribeClicked did so: the feed found may have another address than
    // the one typed, and a chosen or announced feed has not been checked yet.
    if (!subscriptions::subscribeOnce(store->context(), *address, title)) {
        showMessage(page.empty() ? tr("You are already subscribed to %1.").arg(shown(feedAddress))
                                 : tr("You are already subscribed to %1, the feed %2 announces.")
                                       .arg(shown(feedAddress), shown(page)));
        return;
    }
    if (!store->save(error)) {
        showMessage(QString::fromStdString(error.description));
        return;
    }
    // Emitted only after the save succeeded, so a listener that reads the store finds the feed
    // there.
    emit subscribed(QString::fromStdString(feedAddress));
    accept();
}

void AddFeedDialog::showMessage(const QString& text)
{
    // The layout is activated after the text is set, so that the height is worked out from the new
    // text. The dialog only grows: at a height of 220, a need of 260 resizes it and a need of 180
    // does not.
    _message->setText(text);
    // A long reason wraps over several lines: the dialog grows to show them.
    layout()->activate();
    if (const int needed = heightForWidth(width()); needed > height())
        resize(width(), needed);
}

void AddFeedDialog::setLooking(bool looking)
{
    // The address and the list are locked during a lookup, so the answer still belongs to what is
    // shown.
    _address->setEnabled(!looking);
    _choices->setEnabled(!looking);
    updateButton();
}

void AddFeedDialog::updateButton()
{
    // While choosing, a current row is what counts; otherwise the address must hold more than
    // spaces.
    const bool choosing = !_page.empty();
    _subscribe->setEnabled(!isLooking() && (choosing ? _choices->currentItem() != nullptr
                                                     : !_address->text().trimmed().isEmpty()));
}
