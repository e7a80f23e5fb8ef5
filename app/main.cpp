/*
 * Parses the options, then leaves with 2 for a bad command line, 0 after printing help or version,
 * or else the status of the chosen run.
 */
#include <iostream>

#include "app/App.h"

int main(int argc, char** argv) {
    AppOptions options;
    if (const platform::Status parsed = parseOptions(argc, argv, options); !parsed) {
        std::cerr << "dominoes: " << parsed.error() << " (dominoes --help lists the options)\n";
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
