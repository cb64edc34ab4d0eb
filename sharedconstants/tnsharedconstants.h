#pragma once

#include <QString>
#include <QStringList>

// The names the bookmark shelf shares with the host browser: bookmark and
// pasteboard types, notification, file and browser names, keys of Safari's
// bookmark file and the host's preference keys. Others compare against them
// by string equality, so each value stands exactly as peers expect it, odd
// spellings included ("JaavScript", "Floder", "Rendezvous").
//
// They live in one small shared library that the plug-in and the host both
// link, so the process holds one copy of each (and one action list), and the
// host can use them before any plug-in is loaded.

#define TN_SHARED_EXPORT __attribute__((visibility("default")))

// Notification names
TN_SHARED_EXPORT extern const QString TNWebHistoryUpdated;
TN_SHARED_EXPORT extern const QString TNBookmarkUpdated;

// Names and keys of Safari's bookmark file
TN_SHARED_EXPORT extern const QString SafariHistoryMenuName;
TN_SHARED_EXPORT extern const QString SafariRendezbousMenuName;
TN_SHARED_EXPORT extern const QString SafariAddressBookMenuName;
TN_SHARED_EXPORT extern const QString SafariBookmarksMenuName;
TN_SHARED_EXPORT extern const QString SafariBookmarksBarName;
TN_SHARED_EXPORT extern const QString SafariBookmarkVersion;
TN_SHARED_EXPORT extern const QString SafariBookmarkUUIDName;
TN_SHARED_EXPORT extern const QString SafariBookmarkAutoTabName;
TN_SHARED_EXPORT extern const QString SafariBookmarkURITitleName;
TN_SHARED_EXPORT extern const QString SafariBookmarkURIDictionaryName;
TN_SHARED_EXPORT extern const QString SafariBookmarkURLName;
TN_SHARED_EXPORT extern const QString SafariBookmarksTypeLeafName;
TN_SHARED_EXPORT extern const QString SafariBookmarksTypeListName;
TN_SHARED_EXPORT extern const QString SafariBookmarkTypeName;
TN_SHARED_EXPORT extern const QString SafariBookmarkTitleName;
TN_SHARED_EXPORT extern const QString SafariBookmarkChildrenName;

// Pasteboard types
TN_SHARED_EXPORT extern const QString WebURLsWithTitlesPboardType;
TN_SHARED_EXPORT extern const QString CorePasteboardFlavorType_urln;
TN_SHARED_EXPORT extern const QString CorePasteboardFlavorType_url;
TN_SHARED_EXPORT extern const QString CorePasteboardFlavorType_styl;
TN_SHARED_EXPORT extern const QString CorePasteboardFlavorType_TEXT;
TN_SHARED_EXPORT extern const QString CorePasteboardFlavorType_ustl;
TN_SHARED_EXPORT extern const QString CorePasteboardFlavorType_utxt;
TN_SHARED_EXPORT extern const QString CorePasteboardFlavorType_rtf;
TN_SHARED_EXPORT extern const QString TNPageInfoPboardType;
TN_SHARED_EXPORT extern const QString TNBookmarkPboardType;

// File names
TN_SHARED_EXPORT extern const QString TNKeyBindingsFileName;
TN_SHARED_EXPORT extern const QString TNSearchEngineIconFileName;
TN_SHARED_EXPORT extern const QString TNSearchEnginesFileName;
TN_SHARED_EXPORT extern const QString TNHistoryFileName;
TN_SHARED_EXPORT extern const QString TNBookmarksFileName;

// Search engine entry types
TN_SHARED_EXPORT extern const QString TNSearchEngineTypeSeparator;
TN_SHARED_EXPORT extern const QString TNSearchEngineTypeFolder;
TN_SHARED_EXPORT extern const QString TNSearchEngineTypeEngine;

// Browser names
TN_SHARED_EXPORT extern const QString TNBrowserICab;
TN_SHARED_EXPORT extern const QString TNBrowserOpera;
TN_SHARED_EXPORT extern const QString TNBrowserOmniWeb;
TN_SHARED_EXPORT extern const QString TNBrowserIE;
TN_SHARED_EXPORT extern const QString TNBrowserCamino;
TN_SHARED_EXPORT extern const QString TNBrowserFirefox;
TN_SHARED_EXPORT extern const QString TNBrowserSafari;
TN_SHARED_EXPORT extern const QString TNBrowserCorvane;

// Bookmark types: the values of a bookmark's "type"
TN_SHARED_EXPORT extern const QString TNBookmarkTypeRoot;
TN_SHARED_EXPORT extern const QString TNBookmarkTypeBookmarkMenu;
TN_SHARED_EXPORT extern const QString TNBookmarkTypeBookmarkBar;
TN_SHARED_EXPORT extern const QString TNBookmarkTypeSmart;
TN_SHARED_EXPORT extern const QString TNBookmarkTypeJavaScript;
TN_SHARED_EXPORT extern const QString TNBookmarkTypeFolder;
TN_SHARED_EXPORT extern const QString TNBookmarkTypeHTML;

// Whether a bookmark of this type holds others: the root, a folder, the
// bookmark bar and the bookmark menu.
TN_SHARED_EXPORT bool TNBookmarkTypeIsFolder(const QString& type);

// Preference keys: the shelf reads TNTabSelectNewTabs; the rest are the host's
TN_SHARED_EXPORT extern const QString TNUniversalAccessSoundJavaScriptDialog;
TN_SHARED_EXPORT extern const QString TNUniversalAccessSoundPageLoadError;
TN_SHARED_EXPORT extern const QString TNUniversalAccessSoundPageLoadDone;
TN_SHARED_EXPORT extern const QString TNUniversalAccessPlaySoundEffect;
TN_SHARED_EXPORT extern const QString TNUniversalAccessScalingEnabled;
TN_SHARED_EXPORT extern const QString TNUniversalAccessScaling;
TN_SHARED_EXPORT extern const QString TNThemeMetalIconNameKey;
TN_SHARED_EXPORT extern const QString TNThemeAquaIconNameKey;
TN_SHARED_EXPORT extern const QString TNTabDoubleClick;
TN_SHARED_EXPORT extern const QString TNTabOpenURLUseTab;
TN_SHARED_EXPORT extern const QString TNTabTargetLinkUseTab;
TN_SHARED_EXPORT extern const QString TNTabSelectNewTabs;
TN_SHARED_EXPORT extern const QString TNPageDockStyle;
TN_SHARED_EXPORT extern const QString TNTabStyle;
TN_SHARED_EXPORT extern const QString TNSourceAlpha;
TN_SHARED_EXPORT extern const QString TNSourceTransparentWindow;
TN_SHARED_EXPORT extern const QString TNSourceKeywordColor;
TN_SHARED_EXPORT extern const QString TNSourceNumberColor;
TN_SHARED_EXPORT extern const QString TNSourceCommentColor;
TN_SHARED_EXPORT extern const QString TNSourceTagColor;
TN_SHARED_EXPORT extern const QString TNSourceBackgroundColor;
TN_SHARED_EXPORT extern const QString TNSourceDefaultColor;
TN_SHARED_EXPORT extern const QString TNSourceFontNameAndSize;
TN_SHARED_EXPORT extern const QString TNSourceFontSize;
TN_SHARED_EXPORT extern const QString TNSourceFontName;
TN_SHARED_EXPORT extern const QString TNAutoFillUserPass;
TN_SHARED_EXPORT extern const QString TNSecurityAllowAllURLSchemes;
TN_SHARED_EXPORT extern const QString TNSecurityCookieRemoveAtTermination;
TN_SHARED_EXPORT extern const QString TNSecurityEnableJavaScirptStatusMessage;
TN_SHARED_EXPORT extern const QString TNRSSRemoveArticles;
TN_SHARED_EXPORT extern const QString TNRSSUpdates;
TN_SHARED_EXPORT extern const QString TNRSSShowArticlesNumber;
TN_SHARED_EXPORT extern const QString TNDownloadNotification;
TN_SHARED_EXPORT extern const QString TNDownloadItemRemove;
TN_SHARED_EXPORT extern const QString TNDownloadSaveInDateDirectory;
TN_SHARED_EXPORT extern const QString TNDownloadPath;
TN_SHARED_EXPORT extern const QString TNBookmarkMenuUsageFlags;
TN_SHARED_EXPORT extern const QString TNBookmarkBarUseMultiLine;
TN_SHARED_EXPORT extern const QString TNBookmarkBarType;
TN_SHARED_EXPORT extern const QString TNGeneralTimeout;
TN_SHARED_EXPORT extern const QString TNGeneralLastPages;
TN_SHARED_EXPORT extern const QString TNGeneralSession;
TN_SHARED_EXPORT extern const QString TNGeneralHomePage;
TN_SHARED_EXPORT extern const QString TNGeneralBookmark;
TN_SHARED_EXPORT extern const QString TNGeneralNewTabsOpenWith;
TN_SHARED_EXPORT extern const QString TNGeneralNewWindowsOpenWith;
TN_SHARED_EXPORT extern const QString TNDefaultTextEncoding;
TN_SHARED_EXPORT extern const QString TNLoadsSameDomainImages;
TN_SHARED_EXPORT extern const QString TNAllowsAnimatedImages;
TN_SHARED_EXPORT extern const QString TNAutoOpenDownload;
TN_SHARED_EXPORT extern const QString TNUserAgentOtherName;
TN_SHARED_EXPORT extern const QString TNUserAgentOtherIsUging;
TN_SHARED_EXPORT extern const QString TNUserAgentTarnelName;
TN_SHARED_EXPORT extern const QString TNUserAgent;
TN_SHARED_EXPORT extern const QString TNStyleSheetLocation;

// Key-binding names
TN_SHARED_EXPORT extern const QString TNKeyBindingEndEditing;
TN_SHARED_EXPORT extern const QString TNKeyBindingStartEditing;

// The names of the actions that the host lets through while it is showing an
// exception: one list for the life of the process, made on the first call.
// Callers keep to the host's user-interface thread.
TN_SHARED_EXPORT const QStringList& TNExceptionActions();
