#pragma once
// The web and mail addresses the program uses are settings, never part of the
// program: section [Endpoints] of "Endpoints.ini" in the application-data
// folder. The file is copied there from the shipped default on first start,
// so a user's own file is never replaced.
//
// An address that is empty (or a file without the key) is reported to the
// user and never used.

#include <QString>
#include <QUrl>

namespace endpoints {

inline constexpr const char* kHomePageAddress = "HomePageAddress";
inline constexpr const char* kUpdateServerAddress = "UpdateServerAddress";
inline constexpr const char* kVersionHistoryPage = "VersionHistoryPage";
inline constexpr const char* kMakerWebAddress = "MakerWebAddress";
inline constexpr const char* kSupportMailAddress = "SupportMailAddress";
inline constexpr const char* kPaymentPageAddress = "PaymentPageAddress";
inline constexpr const char* kPaymentBusinessAccount = "PaymentBusinessAccount";

inline constexpr const char* kFileName = "Endpoints.ini";
inline constexpr const char* kSection = "Endpoints";

// AppDataDir + "/Endpoints.ini" of the shared TProjectDir.
QString FilePath();

// The value of key, trimmed; empty when the file, the key or the value is
// missing. Read afresh each time, so an edited file counts at once.
QString Read(const QString& key);

// The message that tells the user that key is not set.
QString NotSetMessage(const QString& key);

// Read(key); when it is empty the user is told (NotSetMessage, caption
// "Notice") and the result is empty.
QString ReadOrReport(const QString& key);

// True for an http or https address with a host. Anything else (a bare
// "www.example.org", a file path, another scheme) is no web address: opened
// as it is, it would be taken for a file in the working folder.
bool IsWebAddress(const QString& value);
bool IsWebAddress(const QUrl& url);

// Read(key) when it is a web address; empty otherwise.
QString ReadWebAddress(const QString& key);

// ReadWebAddress(key); when it is empty the user is told that the address is
// not set (NotSetMessage) and the result is empty.
QString ReadWebAddressOrReport(const QString& key);

} // namespace endpoints
