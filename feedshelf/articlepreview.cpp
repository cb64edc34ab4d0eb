#include "articlepreview.h"

#include <QTextDocument>

namespace {

// The document loads files of its own accord when the view answers nothing;
// this one refuses them too.
class EmbeddedOnlyDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (!RSSArticlePreview::isEmbedded(name))
            return {};
        return QTextDocument::loadResource(type, name);
    }
};

} // namespace

RSSArticlePreview::RSSArticlePreview(QWidget* parent)
    : QTextBrowser(parent)
{
    setDocument(new EmbeddedOnlyDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

bool RSSArticlePreview::isEmbedded(const QUrl& name)
{
    const QString scheme = name.scheme().toLower();
    return scheme == QLatin1String("data") || scheme == QLatin1String("qrc") ||
           (scheme.isEmpty() && name.path().startsWith(QLatin1String(":/")));
}

QVariant RSSArticlePreview::loadResource(int type, const QUrl& name)
{
    if (!isEmbedded(name))
        return {};
    return QTextBrowser::loadResource(type, name);
}
