// The crash reporter program: started by the application after a crash with
// the path of the report ("<id>.dmp") as its only argument. It records the
// report in the list of the report folder and tells the user where it is.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: crashreporter <report.dmp>" << std::endl;
        return 2;
    }
    std::string dump = argv[1];
    std::string extra = dump.size() > 4 ? dump.substr(0, dump.size() - 4) + ".extra" : dump + ".extra";
    const char* folder = std::getenv("MOZ_CRASHREPORTER_DATA_DIRECTORY");
    std::string product = "The application";
    std::ifstream annotations(extra);
    for (std::string line; std::getline(annotations, line);) {
        if (line.rfind("ProductName=", 0) == 0) product = line.substr(12);
    }
    if (folder && *folder) {
        std::ofstream list(std::string(folder) + "/reports.txt", std::ios::app);
        list << std::time(nullptr) << " " << dump << "\n";
    }
    std::cerr << product << " has crashed. A crash report was saved to:" << std::endl
              << "  " << dump << std::endl
              << "  " << extra << std::endl;
    return 0;
}
