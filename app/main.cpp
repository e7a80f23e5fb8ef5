#include <iostream>

#include "app/App.h"

int main(int argc, char** argv) {
    AppOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::cerr << "dominoes: " << error << " (dominoes --help lists the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << versionText();
        return 0;
    }
    return options.headless ? runHeadless(options) : runWindowed(options);
}
