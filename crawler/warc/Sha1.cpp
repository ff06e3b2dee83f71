/*
 * Computes SHA-1 through OpenSSL's EVP interface and renders the digest as "sha1:" followed by
 * unpadded base32. The algorithm object is fetched once and shared by every CSha1, while each
 * instance owns its own digest context, released by the Free deleter.
 */
#include "Sha1.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace {

std::string Base32(const unsigned char* bytes, size_t n)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string text;
    unsigned buffer = 0;
    int nBits = 0;
    for (size_t i = 0; i < n; ++i) {
        // Bits are shifted in eight at a time and taken out five at a time from the top of what is
        // pending; & 31 keeps just those five.
        buffer = (buffer << 8) | bytes[i];
        nBits += 8;
        while (nBits >= 5) {
            nBits -= 5;
            text += kAlphabet[(buffer >> nBits) & 31];
        }
    }
    // Leftover bits are padded with zeros on the right to form a last character; a 20-byte digest
    // is 160 bits, exactly 32 characters, so this does not run for it.
    if (nBits > 0)
        text += kAlphabet[(buffer << (5 - nBits)) & 31];
    return text;
}

// Fetched once: fetching the algorithm for each digest costs more than a small record.
const EVP_MD* Sha1Algorithm()
{
    static EVP_MD* algorithm = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return algorithm;
}

}  // namespace

void CSha1::Free::operator()(EVP_MD_CTX* context) const
{
    EVP_MD_CTX_free(context);
}

CSha1::CSha1() : m_context(EVP_MD_CTX_new())
{
    if (!m_context || !Sha1Algorithm() || EVP_DigestInit_ex(m_context.get(), Sha1Algorithm(), nullptr) != 1)
        throw std::runtime_error("SHA-1 is not available");
}

void CSha1::Add(std::string_view bytes)
{
    EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size());
}

std::string CSha1::Label()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(m_context.get(), digest, &n);
    return "sha1:" + Base32(digest, n);
}

std::string CSha1::LabelOf(std::string_view bytes)
{
    CSha1 sha1;
    sha1.Add(bytes);
    return sha1.Label();
}
