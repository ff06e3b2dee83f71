#pragma once
#include <string>

// The maker's two web addresses, kept in the application folder's "_links.txt":
// lines "site=<address of the web site>" and "home=<address of the home page>".
// Blanks around a value are dropped; other lines are ignored.
struct WebLinks {
    std::string strSite;  // Suggestions opens strSite + "/Q52_Communication_us.htm"
    std::string strHome;  // Contact, update opens it as is
};

// The addresses of "_links.txt" in the folder; empty ones when it cannot be read.
WebLinks ReadWebLinks(const std::string& strFolder);
