/*
 * Runs RunVeskclean on WINDIR and the console streams; its result is the exit status.
 */
#include <cstdlib>
#include <iostream>

#include "Veskclean.h"

int main()
{
    return RunVeskclean(std::getenv("WINDIR"), std::cout, std::cerr);
}
