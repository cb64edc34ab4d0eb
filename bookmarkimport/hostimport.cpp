/*
 * Adds the bookmarks read from a source to the host's XBEL file as one folder. The source's
 * entries are moved under a new folder node, which is then either woven into a token-by-token copy
 * of the existing file or written as the only entry of a new document. Both ways write to the same
 * QSaveFile, so the old file stays in place and readable until the commit at the end replaces it.
 * Messages from reading the source travel along and are answered on failure as well as on success.
 */
#include "bookmarkimport/hostimport.h"

#include "bookmarkimport/bookmarkimporter.h"
#include "bookmarkimport/browserprofiles.h"
#include "bookmarkimport/xbelwriter.h"
#include "sharedconstants/tnsharedconstants.h"
#include "utility/applicationsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace bookmarkimport {

namespace {

// Copies the host's file token by token, so that whatever it holds (and
// this program does not read) stays, and adds `folder` as the last entry of
// its <xbel>. Answers what went wrong, or nothing.
QString copyAddingFolder(QFile& host, QXmlStreamWriter& writer, const BookmarkNode& folder)
{
    // Returning a message leaves `writer` with a partial document; the caller has to cancel the
    // output then.
    QXmlStreamReader reader(&host);
    int depth = 0;
    bool added = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Stops before the failed token can reach the writer. The cause is reported after the
        // loop.
        if (reader.hasError())
            break;
        if (token == QXmlStreamReader::StartElement) {
            // Depth 0 at a start tag means the document's root, so a folder named otherwise
            // further down is not tested.
            if (depth == 0 && reader.qualifiedName() != QLatin1String("xbel")) {
                return QStringLiteral("The bookmarks file “%1” is no XBEL document (it holds <%2>): nothing is "
                                      "imported into it.")
                    .arg(host.fileName(), reader.qualifiedName().toString());
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement && --depth == 0) {
            // The && lowers `depth` only on end tags. For <xbel><folder></folder></xbel> it goes
            // 1, 2, 1, 0, and the 0 marks </xbel>. The folder is written before that token is
            // copied below, which places it inside <xbel>, after the existing entries.
            writeXbelEntry(writer, folder);
            writer.writeCharacters(QStringLiteral("\n"));
            added = true;
        }
        writer.writeCurrentToken(reader);
    }
    // Tested even when the folder was added, because an error can also follow </xbel>.
    if (reader.hasError()) {
        return QStringLiteral("The bookmarks file “%1” cannot be read past line %2 (%3): nothing is imported into "
                              "it, so that none of its bookmarks are lost.")
            .arg(host.fileName(), QString::number(reader.lineNumber()), reader.errorString());
    }
    if (!added)
        return QStringLiteral("The bookmarks file “%1” holds no <xbel>: nothing is imported into it.").arg(host.fileName());
    return QString();
}

// Top folders of the source are the bar and menu there, plain folders here.
void demoteTopFolders(BookmarkNode& folder)
{
    // Only the first level changes; deeper folders keep their type.
    for (BookmarkNode& child : folder.children) {
        if (child.isFolder())
            child.type = TNBookmarkTypeFolder;
    }
}

} // namespace

QString hostBookmarksFilePath()
{
    return QDir(QString::fromStdString(BKApplicationSupportFolder("Corvane"))).filePath(QStringLiteral("bookmarks.xbel"));
}

QStringList importBookmarksIntoHostFile(const QString& source, const QString& hostXbelPath, const QString& sourceName,
                                        bool* written)
{
    // Cleared first, so that each early return leaves it false; it turns true only after the
    // commit.
    if (written)
        *written = false;
    ImportResult imported = importBookmarks(source);
    QStringList messages = imported.messages;
    if (imported.root.children.empty()) {
        messages.append(QStringLiteral("Nothing is imported from “%1”: no bookmarks were found in it.").arg(source));
        return messages;
    }
    BookmarkNode folder = folderNode(
        TNBookmarkTypeFolder,
        QStringLiteral("Imported from %1").arg(sourceName.isEmpty() ? browserNameForPath(source) : sourceName));
    folder.children = std::move(imported.root.children);
    demoteTopFolders(folder);

    const auto notWritten = [&](const QString& why) {
        messages.append(QStringLiteral("The bookmarks file “%1” cannot be written: %2.").arg(hostXbelPath, why));
        return messages;
    };
    // The folder must exist before the open, as QSaveFile puts its temporary file beside the
    // target.
    QDir().mkpath(QFileInfo(hostXbelPath).absolutePath());
    QSaveFile output(hostXbelPath);
    if (!output.open(QIODevice::WriteOnly))
        return notWritten(output.errorString());
    QFile host(hostXbelPath);
    // A file of zero bytes is no well-formed XML, so it is treated like a missing one and gets a
    // new document.
    if (host.exists() && host.size() > 0) {
        if (!host.open(QIODevice::ReadOnly)) {
            output.cancelWriting();
            return notWritten(host.errorString());
        }
        QXmlStreamWriter writer(&output);
        const QString problem = copyAddingFolder(host, writer, folder);
        if (!problem.isEmpty()) {
            output.cancelWriting();
            messages.append(problem);
            return messages;
        }
    } else {
        BookmarkNode root = folderNode(TNBookmarkTypeRoot, QString());
        root.children.push_back(std::move(folder));
        writeXbel(root, output);
    }
    if (!output.commit())
        return notWritten(output.errorString());
    if (written)
        *written = true;
    return messages;
}

} // namespace bookmarkimport
