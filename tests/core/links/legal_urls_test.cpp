/*
 * Checks the addresses built for the legal and documentation pages from configured bases and a
 * language code. Hebrew, also under its old code iw, gets the bare address. For English and Arabic
 * the legal pages take a lang query parameter and the documentation takes a path segment.
 */
#include "core/links/legal_urls.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

const LinkSettings kSettings{QStringLiteral("https://dash.example.org"), QStringLiteral("https://docs.example.org")};

struct UrlCase {
    const char *lang;
    const char *privacy;
    const char *terms;
    const char *docs;
};

const UrlCase kUrlCases[] = {
    {"he", "https://dash.example.org/privacy", "https://dash.example.org/terms", "https://docs.example.org"},
    {"iw", "https://dash.example.org/privacy", "https://dash.example.org/terms", "https://docs.example.org"},
    {"en", "https://dash.example.org/privacy?lang=en", "https://dash.example.org/terms?lang=en",
     "https://docs.example.org/en/"},
    {"ar", "https://dash.example.org/privacy?lang=ar", "https://dash.example.org/terms?lang=ar",
     "https://docs.example.org/ar/"},
};

TEST(LegalUrls, HebrewIsTheBareAddressOtherLanguagesAreMarked)
{
    for (const auto &c : kUrlCases) {
        SCOPED_TRACE(c.lang);
        const QString lang = QString::fromLatin1(c.lang);
        EXPECT_EQ(privacyPolicyUrlFor(lang, kSettings), QString::fromLatin1(c.privacy));
        EXPECT_EQ(termsOfServiceUrlFor(lang, kSettings), QString::fromLatin1(c.terms));
        EXPECT_EQ(docsUrlFor(lang, kSettings), QString::fromLatin1(c.docs));
    }
}

TEST(WithLang, SetsLangAndKeepsOtherParameters)
{
    EXPECT_EQ(withLang(QStringLiteral("https://x.org/p?a=1&b=2"), QStringLiteral("en")),
              QStringLiteral("https://x.org/p?a=1&b=2&lang=en"));
    // The old value is replaced where it stands, so a=1 stays behind it and no second lang
    // appears.
    EXPECT_EQ(withLang(QStringLiteral("https://x.org/p?lang=he&a=1"), QStringLiteral("ar")),
              QStringLiteral("https://x.org/p?lang=ar&a=1"));
    // For Hebrew the address comes back unchanged: a lang that is already there is neither
    // replaced nor removed.
    EXPECT_EQ(withLang(QStringLiteral("https://x.org/p?lang=en"), QStringLiteral("he")),
              QStringLiteral("https://x.org/p?lang=en"));
}

TEST(LegalUrls, WithoutConfiguredAddressesGiveBarePaths)
{
    // The default settings hold no base addresses, so the results are the paths alone.
    const LinkSettings none;
    EXPECT_EQ(privacyPolicyUrlFor(QStringLiteral("he"), none), QStringLiteral("/privacy"));
    EXPECT_EQ(docsUrlFor(QStringLiteral("en"), none), QStringLiteral("/en/"));
}

} // namespace
} // namespace kivoru
