/*
 * Checks how CheckAddressLine classifies lines of the address box against a table of inputs and
 * expected kinds.
 */
#include "AddressCheck.h"

#include <gtest/gtest.h>

TEST(AddressCheckTest, LinesOfTheAddressBox)
{
    // Accepted are surrounding blanks, upper-case schemes, ports and bracketed IPv6 hosts. Other
    // schemes, a malformed "://", an unclosed bracket or an inner space give Bad.
    const struct {
        const char* line;
        AddressLine kind;
    } cases[] = {
        {"", AddressLine::Blank},
        {" \t\r", AddressLine::Blank},
        {"a.test/", AddressLine::Web},
        {"  http://a.test/docs/  ", AddressLine::Web},
        {"HTTPS://A.TEST/", AddressLine::Web},
        {"127.0.0.1:8080/site/index.htm", AddressLine::Web},
        {"localhost:8080", AddressLine::Web},
        {"http://[::1]:8080/", AddressLine::Web},
        {"http://", AddressLine::Bad},
        {"htp:/x", AddressLine::Bad},
        {"http:/x", AddressLine::Bad},
        {"ftp://a.test/", AddressLine::Bad},
        {"mailto:a@b.test", AddressLine::Bad},
        {"a.test:/x", AddressLine::Bad},
        {"http://[::1", AddressLine::Bad},
        {"http://a b/", AddressLine::Bad},
    };
    // Each failure prints the quoted line, so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(CheckAddressLine(c.line), c.kind) << '"' << c.line << '"';
}
