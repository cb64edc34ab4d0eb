/*
 * Checks how BKImageTextFieldCell draws a row and how tall it makes it, with the cell set as the
 * item delegate of a QListView. One test shows the view, grabs its viewport and finds picture and
 * text by colour, then compares the rectangles that enclose them. The other asks sizeHint
 * directly, without showing a window.
 */
#include "utility/appkit/bkimagetextfieldcell.h"

#include <QListView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QIcon solidImage(const QColor& color)
{
    // Larger than it is drawn: QIcon scales down, never up.
    QPixmap pixmap(64, 64);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The smallest rectangle holding every pixel of the area that matches.
QRect boundsOf(const QImage& image, const QRect& area, const std::function<bool(QColor)>& matches)
{
    // Starts as a null rectangle, which uniting ignores, so the first match sets the bounds and no
    // match leaves them empty. QRect's bottom and right are the last pixels inside it, hence the
    // <= in both loops.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (matches(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool isRed(QColor pixel)
{
    return pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
}

bool isBlue(QColor pixel)
{
    return pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60;
}

// A pixel that counts as red or blue has a channel above 200 and so fails here: the picture is not
// taken for text. This relies on dark text over a light row.
bool isText(QColor pixel)
{
    return pixel.red() < 120 && pixel.green() < 120 && pixel.blue() < 120;
}

class BKImageTextFieldCellTest : public ::testing::Test {
protected:
    BKImageTextFieldCellTest()
    {
        model.appendRow(new QStandardItem(QStringLiteral("Bookmarks")));
        view.setItemDelegate(&cell);
        view.setModel(&model);
        view.resize(240, 80);
    }

    // The view owns neither its model nor its delegate. Declared last, it is destroyed first,
    // while both still exist.
    QStandardItemModel model;
    BKImageTextFieldCell cell;
    QListView view;
};

TEST_F(BKImageTextFieldCellTest, DrawsTheImageLastSetBeforeTheText)
{
    cell.setImage(solidImage(Qt::blue));
    cell.setImage(solidImage(Qt::red));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The grab and visualRect both use viewport coordinates, so the row can index the image
    // directly as long as the device pixel ratio is 1.
    const QImage image = view.viewport()->grab().toImage();
    const QRect row = view.visualRect(model.index(0, 0));

    const QRect picture = boundsOf(image, row, isRed);
    const QRect text = boundsOf(image, row, isText);
    ASSERT_FALSE(picture.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(boundsOf(image, row, isBlue).isEmpty()) << "only the image last set";

    const int lineHeight = QFontMetrics(cell.font()).height();
    EXPECT_EQ(picture.width(), picture.height());
    EXPECT_NEAR(picture.height(), lineHeight, 1);
    EXPECT_LT(picture.left() - row.left(), 8);
    // Counts the blank columns between the two. A picture ending at column 18 and text starting at
    // 23 leave 19 to 22, and 23 - 18 - 1 = 4.
    const int gap = text.left() - picture.right() - 1;
    EXPECT_GE(gap, 2) << "the text is padded from the image";
    EXPECT_LE(gap, 12);
}

TEST_F(BKImageTextFieldCellTest, RowsAreAtLeastTwentyPixelsTall)
{
    cell.setImage(solidImage(Qt::red));
    struct Case {
        const char* name;
        int pixelSize;
    };
    for (const Case& test : {Case{"small text", 9}, Case{"large text", 40}}) {
        SCOPED_TRACE(test.name);
        QFont font = cell.font();
        font.setPixelSize(test.pixelSize);
        cell.setFont(font);
        const QFontMetrics metrics(font);

        const QSize size = cell.sizeHint(QStyleOptionViewItem(), model.index(0, 0));
        EXPECT_GE(size.height(), 20);
        EXPECT_GE(size.height(), metrics.height());
        // Either the floor of 20 or the text with at most 8 pixels of padding sets the limit. Text
        // 11 high may give no more than 20, as 11 + 8 is less; text 47 high may give up to 55.
        EXPECT_LE(size.height(), std::max(20, metrics.height() + 8));
        // The image, as high as the text, and the text beside it.
        EXPECT_GE(size.width(), metrics.height() + metrics.horizontalAdvance(QStringLiteral("Bookmarks")));
    }
}

} // namespace
