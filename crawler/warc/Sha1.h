#pragma once
#include <memory>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

// The SHA-1 of bytes given piece by piece, labelled as web archives write their digests:
// "sha1:" and the 20 bytes in base32 (RFC 4648: 32 letters and digits, no padding).
class CSha1 {
public:
    CSha1();
    void Add(std::string_view bytes);
    // The digest of everything added; adding more afterwards starts nothing new.
    std::string Label();

    static std::string LabelOf(std::string_view bytes);

private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const;
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_context;
};
