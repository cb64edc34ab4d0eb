/*
 * Pins down the exact text of the shared string constants and the behaviour of two functions
 * declared with them. A table pairs the address of each listed constant with its expected text,
 * and one test walks it, comparing values and counting distinct names. The other tests check that
 * the exception actions form a single ordered list and that only certain bookmark types count as
 * folders. The expected texts are written out here by hand, so changing a constant makes a test
 * fail until the table is changed as well.
 */
#include "sharedconstants/tnsharedconstants.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One row of the table: a label, the object under test and the text it must hold. Label and text
// are separate because they often differ; SafariHistoryMenuName, for example, holds "History".
struct Constant {
    // Used for failure messages and for counting rows. It is typed by hand next to the address, so
    // the two must be kept in step when a row is added or copied.
    const char* name;
    // A pointer, not a copy. The table stores just addresses, so it does not depend on the
    // constants having been constructed before it; their contents are read when the test runs.
    const QString* constant;
    // Expected text, compared in full and with regard to case. In the flavour type rows this
    // includes the single space and the upper-case hexadecimal digits, so "0x75726c6e" would not
    // match "0x75726C6E".
    const char* value;
};

// Every shared name with the value its peers compare against.
const Constant constants[] = {
    {"TNWebHistoryUpdated", &TNWebHistoryUpdated, "TNWebHistoryUpdated"},
    {"TNBookmarkUpdated", &TNBookmarkUpdated, "TNBookmarkUpdated"},
    {"SafariHistoryMenuName", &SafariHistoryMenuName, "History"},
    {"SafariRendezbousMenuName", &SafariRendezbousMenuName, "Rendezvous"},
    {"SafariAddressBookMenuName", &SafariAddressBookMenuName, "AddressBook"},
    {"SafariBookmarksMenuName", &SafariBookmarksMenuName, "BookmarksMenu"},
    {"SafariBookmarksBarName", &SafariBookmarksBarName, "BookmarksBar"},
    {"SafariBookmarkVersion", &SafariBookmarkVersion, "WebBookmarkFileVersion"},
    {"SafariBookmarkUUIDName", &SafariBookmarkUUIDName, "WebBookmarkUUID"},
    {"SafariBookmarkAutoTabName", &SafariBookmarkAutoTabName, "WebBookmarkAutoTab"},
    {"SafariBookmarkURITitleName", &SafariBookmarkURITitleName, "title"},
    {"SafariBookmarkURIDictionaryName", &SafariBookmarkURIDictionaryName, "URIDictionary"},
    {"SafariBookmarkURLName", &SafariBookmarkURLName, "URLString"},
    {"SafariBookmarksTypeLeafName", &SafariBookmarksTypeLeafName, "WebBookmarkTypeLeaf"},
    {"SafariBookmarksTypeListName", &SafariBookmarksTypeListName, "WebBookmarkTypeList"},
    {"SafariBookmarkTypeName", &SafariBookmarkTypeName, "WebBookmarkType"},
    {"SafariBookmarkTitleName", &SafariBookmarkTitleName, "Title"},
    {"SafariBookmarkChildrenName", &SafariBookmarkChildrenName, "Children"},
    {"WebURLsWithTitlesPboardType", &WebURLsWithTitlesPboardType, "WebURLsWithTitlesPboardType"},
    {"CorePasteboardFlavorType_urln", &CorePasteboardFlavorType_urln, "CorePasteboardFlavorType 0x75726C6E"},
    {"CorePasteboardFlavorType_url", &CorePasteboardFlavorType_url, "CorePasteboardFlavorType 0x75726C20"},
    {"CorePasteboardFlavorType_styl", &CorePasteboardFlavorType_styl, "CorePasteboardFlavorType 0x7374796C"},
    {"CorePasteboardFlavorType_TEXT", &CorePasteboardFlavorType_TEXT, "CorePasteboardFlavorType 0x54455845"},
    {"CorePasteboardFlavorType_ustl", &CorePasteboardFlavorType_ustl, "CorePasteboardFlavorType 0x7573746C"},
    {"CorePasteboardFlavorType_utxt", &CorePasteboardFlavorType_utxt, "CorePasteboardFlavorType 0x75747874"},
    {"CorePasteboardFlavorType_rtf", &CorePasteboardFlavorType_rtf, "CorePasteboardFlavorType 0x52544620"},
    {"TNPageInfoPboardType", &TNPageInfoPboardType, "TNPageInfoPboardType"},
    {"TNBookmarkPboardType", &TNBookmarkPboardType, "TNBookmarkPboardType"},
    {"TNKeyBindingsFileName", &TNKeyBindingsFileName, "KeyBindings.dat"},
    {"TNSearchEngineIconFileName", &TNSearchEngineIconFileName, "SearchEngineIcon.dat"},
    {"TNSearchEnginesFileName", &TNSearchEnginesFileName, "SearchEngines.plist"},
    {"TNHistoryFileName", &TNHistoryFileName, "History.plist"},
    {"TNBookmarksFileName", &TNBookmarksFileName, "Bookmarks.plist"},
    {"TNSearchEngineTypeSeparator", &TNSearchEngineTypeSeparator, "Separator"},
    {"TNSearchEngineTypeFolder", &TNSearchEngineTypeFolder, "Floder"},
    {"TNSearchEngineTypeEngine", &TNSearchEngineTypeEngine, "Engine"},
    {"TNBrowserICab", &TNBrowserICab, "iCab"},
    {"TNBrowserOpera", &TNBrowserOpera, "Opera"},
    {"TNBrowserOmniWeb", &TNBrowserOmniWeb, "OmniWeb"},
    {"TNBrowserIE", &TNBrowserIE, "Internet Explorer"},
    {"TNBrowserCamino", &TNBrowserCamino, "Camino"},
    {"TNBrowserFirefox", &TNBrowserFirefox, "Firefox"},
    {"TNBrowserSafari", &TNBrowserSafari, "Safari"},
    {"TNBrowserCorvane", &TNBrowserCorvane, "Corvane"},
    {"TNBookmarkTypeRoot", &TNBookmarkTypeRoot, "Root"},
    {"TNBookmarkTypeBookmarkMenu", &TNBookmarkTypeBookmarkMenu, "BookmarksMenu"},
    {"TNBookmarkTypeBookmarkBar", &TNBookmarkTypeBookmarkBar, "BookmarksBar"},
    {"TNBookmarkTypeSmart", &TNBookmarkTypeSmart, "Smart"},
    {"TNBookmarkTypeJavaScript", &TNBookmarkTypeJavaScript, "JaavScript"},
    {"TNBookmarkTypeFolder", &TNBookmarkTypeFolder, "Folder"},
    {"TNBookmarkTypeHTML", &TNBookmarkTypeHTML, "HTML"},
    {"TNUniversalAccessSoundJavaScriptDialog", &TNUniversalAccessSoundJavaScriptDialog, "soundJavaScriptDialog"},
    {"TNUniversalAccessSoundPageLoadError", &TNUniversalAccessSoundPageLoadError, "soundPageLoadError"},
    {"TNUniversalAccessSoundPageLoadDone", &TNUniversalAccessSoundPageLoadDone, "soundPageLoadDone"},
    {"TNUniversalAccessPlaySoundEffect", &TNUniversalAccessPlaySoundEffect, "playSoundEffect"},
    {"TNUniversalAccessScalingEnabled", &TNUniversalAccessScalingEnabled, "scalingEnabled"},
    {"TNUniversalAccessScaling", &TNUniversalAccessScaling, "scaling"},
    {"TNThemeMetalIconNameKey", &TNThemeMetalIconNameKey, "TNThemeMetalIconNameKey"},
    {"TNThemeAquaIconNameKey", &TNThemeAquaIconNameKey, "TNThemeAquaIconNameKey"},
    {"TNTabDoubleClick", &TNTabDoubleClick, "tabDoubleClick"},
    {"TNTabOpenURLUseTab", &TNTabOpenURLUseTab, "tabOpenURLUseTab"},
    {"TNTabTargetLinkUseTab", &TNTabTargetLinkUseTab, "tabTargetLinkUseTab"},
    {"TNTabSelectNewTabs", &TNTabSelectNewTabs, "tabSelectNewTabs"},
    {"TNPageDockStyle", &TNPageDockStyle, "pageDockStyle"},
    {"TNTabStyle", &TNTabStyle, "tabStyle"},
    {"TNSourceAlpha", &TNSourceAlpha, "sourceAlpha"},
    {"TNSourceTransparentWindow", &TNSourceTransparentWindow, "sourceTransparent"},
    {"TNSourceKeywordColor", &TNSourceKeywordColor, "sourceKeywordColor"},
    {"TNSourceNumberColor", &TNSourceNumberColor, "sourceNumberColor"},
    {"TNSourceCommentColor", &TNSourceCommentColor, "sourceCommentColor"},
    {"TNSourceTagColor", &TNSourceTagColor, "sourceTagColor"},
    {"TNSourceBackgroundColor", &TNSourceBackgroundColor, "sourceBackgroundColor"},
    {"TNSourceDefaultColor", &TNSourceDefaultColor, "sourceDefaultColor"},
    {"TNSourceFontNameAndSize", &TNSourceFontNameAndSize, "sourceFontNameAndSize"},
    {"TNSourceFontSize", &TNSourceFontSize, "sourceFontSize"},
    {"TNSourceFontName", &TNSourceFontName, "sourceFontName"},
    {"TNAutoFillUserPass", &TNAutoFillUserPass, "autoFillUserPass"},
    {"TNSecurityAllowAllURLSchemes", &TNSecurityAllowAllURLSchemes, "securityAllowAllURLSchemes"},
    {"TNSecurityCookieRemoveAtTermination", &TNSecurityCookieRemoveAtTermination, "cookieRemoveAtTermination"},
    {"TNSecurityEnableJavaScirptStatusMessage", &TNSecurityEnableJavaScirptStatusMessage, "enableJavaScirptStatusMessage"},
    {"TNRSSRemoveArticles", &TNRSSRemoveArticles, "rssRemoveArticles"},
    {"TNRSSUpdates", &TNRSSUpdates, "rssUpdates"},
    {"TNRSSShowArticlesNumber", &TNRSSShowArticlesNumber, "rssShowArticlesNumber"},
    {"TNDownloadNotification", &TNDownloadNotification, "downloadNotification"},
    {"TNDownloadItemRemove", &TNDownloadItemRemove, "downloadItemRemove"},
    {"TNDownloadSaveInDateDirectory", &TNDownloadSaveInDateDirectory, "downloadSaveInDateDirectory"},
    {"TNDownloadPath", &TNDownloadPath, "downloadPath"},
    {"TNBookmarkMenuUsageFlags", &TNBookmarkMenuUsageFlags, "bookmarkUsageFlags"},
    {"TNBookmarkBarUseMultiLine", &TNBookmarkBarUseMultiLine, "bookmarkBarUseMultiLine"},
    {"TNBookmarkBarType", &TNBookmarkBarType, "bookmarkBarType"},
    {"TNGeneralTimeout", &TNGeneralTimeout, "generalTimeout"},
    {"TNGeneralLastPages", &TNGeneralLastPages, "generalLastPages"},
    {"TNGeneralSession", &TNGeneralSession, "generalSession"},
    {"TNGeneralHomePage", &TNGeneralHomePage, "generalHomePage"},
    {"TNGeneralBookmark", &TNGeneralBookmark, "generalBookmark"},
    {"TNGeneralNewTabsOpenWith", &TNGeneralNewTabsOpenWith, "generalNewTabsOpenWith"},
    {"TNGeneralNewWindowsOpenWith", &TNGeneralNewWindowsOpenWith, "generalNewWindowsOpenWith"},
    {"TNDefaultTextEncoding", &TNDefaultTextEncoding, "defaultTextEncoding"},
    {"TNLoadsSameDomainImages", &TNLoadsSameDomainImages, "loadsSameDomainImagesAutomatically"},
    {"TNAllowsAnimatedImages", &TNAllowsAnimatedImages, "allowsAnimatedImages"},
    {"TNAutoOpenDownload", &TNAutoOpenDownload, "autoOpenDownload"},
    {"TNUserAgentOtherName", &TNUserAgentOtherName, "userAgentOtherName"},
    {"TNUserAgentOtherIsUging", &TNUserAgentOtherIsUging, "userAgentOtherIsUging"},
    {"TNUserAgentTarnelName", &TNUserAgentTarnelName, "userAgentTarnelName"},
    {"TNUserAgent", &TNUserAgent, "userAgent"},
    {"TNStyleSheetLocation", &TNStyleSheetLocation, "WebKitUserStyleSheetLocationPreferenceKey"},
    {"TNKeyBindingEndEditing", &TNKeyBindingEndEditing, "TNKeyBindingEndEditing"},
    {"TNKeyBindingStartEditing", &TNKeyBindingStartEditing, "TNKeyBindingStartEditing"},
};

// Checks the contents of each row first and the completeness of the table afterwards. A constant
// that has no row here goes unnoticed, so a new one needs both a row and a higher count at the
// end.
TEST(SharedConstants, EachHoldsItsValueExactly)
{
    // Collects names and not values, because values may repeat: SafariBookmarksBarName and
    // TNBookmarkTypeBookmarkBar both hold "BookmarksBar". Counting values would give a smaller
    // number than there are constants.
    std::set<std::string> names;
    for (const Constant& row : constants) {
        // Adds the row's label to any failure inside this pass. Without it, a message would show
        // two differing strings but not which constant they belong to.
        SCOPED_TRACE(row.name);
        // toStdString() converts to UTF-8, and comparing the resulting std::string with a
        // character pointer compares characters, not addresses. The check is not fatal, so one run
        // lists each mismatch in the table.
        EXPECT_EQ(row.constant->toStdString(), row.value);
        names.insert(row.name);
    }
    // A set drops duplicates, so this fails if a row is removed, and also if a row is pasted twice
    // in place of another. With 108 rows of which two share a label, for instance, the size would
    // be 107.
    EXPECT_EQ(names.size(), 108u);
}

// Both the identity and the content of the list matter here: repeated calls must hand out the same
// object, and its entries must keep their order.
TEST(SharedConstants, ExceptionActionsAreOneListInOrder)
{
    // Bound by reference on purpose. A copy would have an address of its own, and the comparison
    // below could not succeed.
    const QStringList& first = TNExceptionActions();
    // Equal addresses show that the list is not rebuilt for each call, so a caller may keep the
    // reference. The function has to return a reference for this line to compile at all, since the
    // address of a temporary cannot be taken.
    EXPECT_EQ(&first, &TNExceptionActions());
    // List equality covers length, order and spelling, so swapping two of the eight entries fails
    // just as a missing one does. The trailing colon is part of each entry.
    EXPECT_EQ(first, QStringList({"closeWindowAction:", "closeTabAction:", "orderFrontCharacterPalette:",
                                  "openHistoryItemAction:", "openBookmarkAction:", "arrangeInFront:",
                                  "alternateArrangeInFront:", "makeKeyAndOrderFront:"}));
}

// Runs TNBookmarkTypeIsFolder over types on both sides of the line. Root, folder, bar and menu
// give true, while HTML, JavaScript and smart bookmarks give false.
TEST(SharedConstants, FolderTypesAreThoseThatHoldOthers)
{
    // The last row passes a search engine type to the bookmark function. TNSearchEngineTypeFolder
    // holds a different text from TNBookmarkTypeFolder, and the expected answers rely on that:
    // with the same text, the two rows could not give opposite results.
    const struct {
        const QString* type;
        // The answer expected from the function for this type.
        bool folder;
    } types[] = {
        {&TNBookmarkTypeRoot, true},       {&TNBookmarkTypeFolder, true}, {&TNBookmarkTypeBookmarkBar, true},
        {&TNBookmarkTypeBookmarkMenu, true}, {&TNBookmarkTypeHTML, false}, {&TNBookmarkTypeJavaScript, false},
        {&TNBookmarkTypeSmart, false},     {&TNSearchEngineTypeFolder, false},
    };
    for (const auto& row : types) {
        // The table has no label column, so the type's own text identifies the row in a failure
        // message.
        SCOPED_TRACE(row.type->toStdString());
        EXPECT_EQ(TNBookmarkTypeIsFolder(*row.type), row.folder);
    }
    // A default-constructed QString is null, as when a bookmark carries no type. It must count as
    // no folder.
    EXPECT_FALSE(TNBookmarkTypeIsFolder(QString()));
}

} // namespace
