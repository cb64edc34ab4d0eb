#include "feedshelffixture.h"

#include <QFile>

#include <functional>

namespace {

using FeedSecretsTest = FeedShelfTest;

// Every text of the model's cells a person can be shown.
QStringList shownTexts(const QAbstractItemModel* model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            for (int role : {Qt::DisplayRole, Qt::ToolTipRole, Qt::StatusTipRole, Qt::WhatsThisRole,
                             Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole})
                texts << model->data(model->index(row, column), role).toString();
        }
    }
    return texts;
}

TEST_F(FeedSecretsTest, AFeedPasswordShowsAsStarsWhereverTheShelfNamesTheFeed)
{
    const std::string titled = "https://ann:secret@example.org/titled.xml";
    const std::string untitled = "https://ann:secret@example.org/untitled.xml";
    seed(titled, "Titled", {{"One", 1'000'000}});
    seed(untitled, "", {{"Two", 2'000'000, false, "", ""}});
    {
        RSSPersistentStack agent;
        ManagedObjectContext& context = *agent.managedObjectContext();
        FetchState failed;
        failed.error = "401 Unauthorized";
        failed.failureCount = 1;
        for (const std::string& address : {titled, untitled})
            context.setFetchState(*context.fetchFeedsWithFeedURL(address).at(0), failed);
        ASSERT_TRUE(agent.save());
    }
    loadShelf();
    const QString shownUntitled = "https://ann:***@example.org/untitled.xml";
    ASSERT_GE(feedRow(shownUntitled), 0) << "an untitled feed is named by its address as shown";

    struct Surface {
        const char* name;
        std::function<QStringList()> texts;
    };
    const std::vector<Surface> surfaces = {
        {"feed rows and tool tips", [&] { return shownTexts(feeds()); }},
        {"articles of every feed", [&] {
             click(feedView, 0);
             return shownTexts(articles());
         }},
        {"articles of the untitled feed", [&] {
             click(feedView, feedRow(shownUntitled));
             return shownTexts(articles());
         }},
        {"the settings", [&] {
             QSettings().sync();
             QFile file(QSettings().fileName());
             return QStringList{file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString()};
         }},
        {"the unsubscribe question", [&] {
             choose(feedView, feedRow(shownUntitled), "Unsubscribe…");
             QMessageBox* box = shownMessageBox();
             if (!box)
                 return QStringList{};
             const QStringList texts{box->text(), box->informativeText(), box->detailedText(), box->windowTitle()};
             box->reject();
             return texts;
         }},
    };
    for (const Surface& surface : surfaces) {
        SCOPED_TRACE(surface.name);
        const QString all = surface.texts().join('\n');
        EXPECT_FALSE(all.contains("secret")) << all.toStdString();
        EXPECT_TRUE(all.contains("ann:***@")) << all.toStdString();
    }
}

} // namespace
