// What a user's system holds after `cmake --install` or after installing the
// Debian package: the programs run from there, the man pages, the desktop
// entry, its icons, the metainfo and the licences where they belong.
//
//   dl07_installed_files_tests --root=DIR --bin-dir=usr/bin   (a tree made by cmake --install)
//   dl07_installed_files_tests --deb-dir=DIR --bin-dir=usr/games  (unpacks the package built there)
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "installed_tree.h"
#include "support/program_harness.h"
#include "support/settings_catalogue.h"

namespace {

using tests::installed::Origin;
using tests::installed::read_file;
using tests::installed::run;
using tests::installed::shell_word;
using tests::installed::tree;

// The tree is filled in by main before the tests run, so this and the helpers built on it belong
// in test bodies, not in the initialisers of globals.
std::string at(const std::string& path) { return tree().root + "/" + path; }
bool packaged() { return tree().origin == Origin::package; }
// Debian compresses man pages; cmake --install leaves them as they are.
std::string man_page(const std::string& path) { return at(path) + (packaged() ? ".gz" : ""); }

// Where the programs are, under root.
std::string bin(const std::string& program) { return at(tree().bin_dir + "/" + program); }
// A path as the system the files are installed on names it: the package's
// are unpacked under a root of their own, a cmake --install tree lies
// where it was installed.
std::string on_system(const std::string& path) { return packaged() ? "/" + path : at(path); }
// Names both the desktop entry and the metainfo file, and is looked for inside the latter as its
// id.
const std::string app_id = DL07_APP_ID;
const std::string version = DL07_EXPECTED_VERSION;

TEST(Installed, ProgramsAnswerHelpAndVersion) {
    tests::installed::Ran help = run(shell_word(bin("dl07")) + " --help", 20);
    EXPECT_EQ(help.status, 0) << help.err;
    // rfind from position 0 matches at the start or not at all; the space after the name keeps
    // "dl07-capture" from passing.
    EXPECT_EQ(help.out.rfind("Usage: dl07 ", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    tests::installed::Ran shown = run(shell_word(bin("dl07")) + " --version", 20);
    EXPECT_EQ(shown.status, 0) << shown.err;
    // The first line alone is compared, so more may follow it.
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "dl07 (Dusk Lantern 07) " + version);

    tests::installed::Ran capture = run(shell_word(bin("dl07-capture")) + " --help", 20);
    EXPECT_EQ(capture.status, 0) << capture.err;
    EXPECT_NE(capture.out.find("dl07-capture"), std::string::npos) << capture.out;
}

TEST(Installed, ProgramsCarryTheFontsAttribution) {
    std::string notice = tests::installed::font_notice();
    // An empty notice would be found in any file, so its content is checked before the search.
    ASSERT_NE(notice.find("VileR"), std::string::npos) << notice;
    for (const std::string& program : {bin("dl07"), bin("dl07-capture")}) {
        // The search runs over the raw bytes of the executable, so the notice must lie there in
        // one piece and as plain text.
        std::string bytes = read_file(program);
        ASSERT_FALSE(bytes.empty()) << program;
        EXPECT_NE(bytes.find(notice), std::string::npos) << program << " draws with the glyphs but lacks their notice";
    }
}

TEST(Installed, DosProgramWebPageAndReleaseArchiveAreTheOnesBuilt) {
    std::string data = at("usr/share/games/dl07");
    std::string built = read_file(DL07_COM_BUILT);
    // Two empty strings would compare equal, so the built file must have content before the
    // comparison means anything.
    ASSERT_FALSE(built.empty());
    // EXPECT_TRUE on the comparison, where EXPECT_EQ would print both binaries on a failure.
    EXPECT_TRUE(read_file(data + "/DL07.COM") == built) << "the installed DL07.COM differs from the tested one";
    std::string page = read_file(DL07_PAGE_BUILT);
    ASSERT_FALSE(page.empty());
    EXPECT_TRUE(read_file(data + "/dl07.html") == page) << "the installed dl07.html differs from the tested one";

    std::string zip = shell_word(data + "/dl07.zip");
    tests::installed::Ran in_zip = run("unzip -p " + zip + " DL07.COM");
    EXPECT_TRUE(in_zip.status == 0 && in_zip.out == built) << in_zip.err;
    tests::installed::Ran page_in_zip = run("unzip -p " + zip + " dl07.html");
    EXPECT_TRUE(page_in_zip.status == 0 && page_in_zip.out == page) << page_in_zip.err;
    // The carriage returns are dropped so that the notice, looked for below, matches across line
    // ends. The status is that of tr, the last command of the pipe; that unzip found the file
    // shows in the text.
    tests::installed::Ran licence = run("unzip -p " + zip + " LICENSE.TXT | tr -d '\\r'");
    EXPECT_EQ(licence.status, 0) << licence.err;
    EXPECT_NE(licence.out.find("MIT License"), std::string::npos);
    EXPECT_NE(licence.out.find(tests::installed::font_notice()), std::string::npos) << licence.out;
}

// man's own warnings, as lintian asks for them.
std::string man_warnings(const std::string& page) {
    // The formatted page is thrown away and stderr kept, as that is where the warnings go. -l
    // takes the page as a file rather than a name to look up, and -Z stops before the output is
    // made fit for a terminal.
    tests::installed::Ran ran = run("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " +
                                    shell_word(page) + " > /dev/null");
    // A failure gives text as well, so the caller's comparison with "" catches both warnings and a
    // man that did not run.
    return ran.status == 0 ? ran.err : "man failed with " + std::to_string(ran.status) + ": " + ran.err;
}

std::string rendered(const std::string& page) {
    // The width of 200 keeps long usage lines from being broken, which would defeat a plain
    // search. col -b removes the overstriking used for bold and -x turns tabs into spaces, so that
    // an indent can be counted in characters.
    return run("LC_ALL=C.UTF-8 MANWIDTH=200 man -E ascii -l " + shell_word(page) + " | col -bx").out;
}

TEST(Installed, ManPagesAreInTheirSectionsWithoutWarnings) {
    struct Page {
        std::string path, name;
    } pages[] = {{"usr/share/man/man6/dl07.6", "dl07"}, {"usr/share/man/man1/dl07-capture.1", "dl07-capture"}};
    for (const Page& page : pages) {
        std::string file = man_page(page.path);
        ASSERT_TRUE(tests::installed::exists(file)) << file;
        EXPECT_EQ(man_warnings(file), "") << file;
        // The whatis line, as apropos and lintian read it: "NAME - what it does".
        std::vector<std::string> lines = tests::installed::lines_of(rendered(file));
        auto name = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l == "NAME"; });
        ASSERT_NE(name, lines.end()) << file;
        ASSERT_NE(name + 1, lines.end());
        // The name must be the first thing on the line: with an indent of 7 spaces, both searches
        // give 7.
        EXPECT_EQ((name + 1)->find(page.name + " - "), (name + 1)->find_first_not_of(' ')) << *(name + 1);
    }
}

TEST(Installed, ManPageListsEverySettingWithItsValues) {
    std::string text = rendered(man_page("usr/share/man/man6/dl07.6"));
    // The forms come from the catalogue the tests share, so a setting added there fails here until
    // the page shows it spelled the same way.
    for (const tests::harness::SettingForms& setting : tests::harness::settings_catalogue())
        EXPECT_NE(text.find(setting.usage()), std::string::npos) << setting.usage() << " is not in dl07(6)";
    for (const char* code : {"70", "128+N"}) EXPECT_NE(text.find(code), std::string::npos) << code;
}

// The FILES section of a rendered man page: each entry's path (its tag, at
// the section's least indent, broken after a slash where it is long), with
// the words that tell of it joined into one line.
std::map<std::string, std::string> files_section(const std::string& text) {
    // With tags at indent 7 and words at 14, the lines "/a/", "b.zip", "holds X", "and Y" become
    // the one entry "/a/b.zip" with "holds X and Y". The vector keeps the order of reading, so
    // back() is the entry being built; the map is made at the end.
    std::vector<std::pair<std::string, std::string>> entries;
    size_t tag_indent = std::string::npos;
    bool inside = false, in_tag = false;
    for (const std::string& line : tests::installed::lines_of(text)) {
        size_t first = line.find_first_not_of(' ');
        // Text in the first column is a heading: FILES switches the section on and the next
        // heading switches it off.
        if (first == 0) inside = line == "FILES";
        // A blank line also ends a tag, so two paths with an empty line between them stay two
        // entries.
        if (!inside || first == 0 || first == std::string::npos) {
            in_tag = false;
            continue;
        }
        // The first line with text in the section sets the indent by which tags are told from
        // words.
        if (tag_indent == std::string::npos) tag_indent = first;
        std::string words = line.substr(first);
        // A second line in a row at the tag's indent is the rest of a broken path, joined without
        // a space.
        if (first == tag_indent && in_tag) entries.back().first += words;
        else if (first == tag_indent) entries.push_back({words, ""});
        else if (!entries.empty()) entries.back().second += (entries.back().second.empty() ? "" : " ") + words;
        in_tag = first == tag_indent;
    }
    return {entries.begin(), entries.end()};
}

// What the package puts in the games' data folder, each file with its entry
// in dl07(6); the archive's entry names every file the archive holds.
TEST(Installed, ManPageTellsOfEveryDataFileAndWhatTheArchiveHolds) {
    std::map<std::string, std::string> files = files_section(rendered(man_page("usr/share/man/man6/dl07.6")));
    ASSERT_FALSE(files.empty()) << "dl07(6) has no FILES section";
    // The page names paths as the user's system has them, while at() says where the test can read
    // them. For an unpacked package these differ: "/usr/share/games/dl07" against the same path
    // under the temporary root.
    std::string data = on_system("usr/share/games/dl07");
    std::vector<std::string> installed_names;
    for (const auto& entry : std::filesystem::directory_iterator(at("usr/share/games/dl07")))
        installed_names.push_back(entry.path().filename().string());
    ASSERT_FALSE(installed_names.empty());
    for (const std::string& name : installed_names) {
        // count comes before the operator[] below, which adds an empty entry for a path that is
        // absent.
        EXPECT_EQ(files.count(data + "/" + name), 1u) << name << " is installed but dl07(6) does not tell of it";
        EXPECT_NE(files[data + "/" + name], "") << name;
    }
    // The other direction: an entry for a file that is not there fails too, as does one outside
    // the data folder. in_data is tested first because substr throws when the path is shorter than
    // the offset.
    for (const auto& [path, words] : files) {
        bool in_data = path.rfind(data + "/", 0) == 0;
        EXPECT_TRUE(in_data && tests::installed::exists(at("usr/share/games/dl07/" + path.substr(data.size() + 1))))
            << path << " is in dl07(6) but not installed";
    }

    const std::string& archive = files[data + "/dl07.zip"];
    // -Z1 lists the bare names in the archive, one to a line.
    tests::installed::Ran held = run("unzip -Z1 " + shell_word(at("usr/share/games/dl07/dl07.zip")));
    ASSERT_EQ(held.status, 0) << held.err;
    ASSERT_FALSE(held.out.empty());
    for (const std::string& name : tests::installed::lines_of(held.out))
        EXPECT_NE(archive.find(name), std::string::npos) << "dl07.zip holds " << name << "; dl07(6) says: " << archive;
}

// Key=value lines of a desktop entry's main group.
std::string desktop_value(const std::string& entry, const std::string& key) {
    // The "=" is part of what is matched, so a translated key such as Icon[de] is not taken for
    // Icon. The first match wins, and a key that is absent gives "" just as an empty value does.
    for (const std::string& line : tests::installed::lines_of(entry))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

TEST(Installed, DesktopEntryValidatesAndStartsTheInstalledProgram) {
    std::string path = at("usr/share/applications/" + app_id + ".desktop");
    ASSERT_TRUE(tests::installed::exists(path)) << path;
    tests::installed::Ran valid = run("desktop-file-validate " + shell_word(path));
    EXPECT_EQ(valid.status, 0);
    // The validator can print warnings and still exit with 0, so it must also have said nothing.
    EXPECT_EQ(valid.out + valid.err, "");
    std::string entry = read_file(path);
    EXPECT_EQ(desktop_value(entry, "Type"), "Application");
    std::string exec = desktop_value(entry, "Exec");
    // The installed program by its path, which PATH may not hold yet.
    EXPECT_EQ(exec, on_system(tree().bin_dir + "/dl07"));
    // A bare name, which the desktop looks up in the icon theme; the icons test below finds the
    // files by it.
    EXPECT_EQ(desktop_value(entry, "Icon"), "dl07");
}

// Reads a PNG into RGBA bytes through libpng's simplified interface. When read fails,
// image.message holds the reason, which the test prints.
struct PngFile {
    png_image image{};
    std::vector<uint8_t> rgba;
    bool read(const std::string& path) {
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
        // Set between the two calls: the size is known once the header is read, and PNG_IMAGE_SIZE
        // depends on the format chosen here.
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    }
    // Rows lie one after another without padding, four bytes to a pixel: in a 16 px icon, pixel
    // (0, 8) starts at byte 512. The coordinates are not checked against the size.
    const uint8_t* pixel(unsigned x, unsigned y) const { return &rgba[(y * image.width + x) * 4]; }
};

TEST(Installed, IconsAtEveryHicolorSizeShowTheLogo) {
    for (unsigned size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        std::string path =
            at("usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/dl07.png");
        PngFile png;
        ASSERT_TRUE(png.read(path)) << path << ": " << png.image.message;
        EXPECT_EQ(png.image.width, size);
        EXPECT_EQ(png.image.height, size);
        // A black rounded square: the corners see through, the edges do not.
        EXPECT_LT(png.pixel(0, 0)[3], 128) << "the " << size << " px icon has no rounded corner";
        EXPECT_EQ(png.pixel(0, size / 2)[3], 255) << "the " << size << " px icon's edge is not opaque";
        // The logo's light cyan (green and blue over red) across the middle row.
        int cyan = 0;
        for (unsigned x = 0; x < size; ++x) {
            const uint8_t* p = png.pixel(x, size / 2);
            // The logo's #55FFFF passes, its red of 85 being under half of 255; white and greys
            // fail on that same test.
            cyan += p[3] == 255 && p[1] > 100 && p[2] > 100 && p[0] < p[1] / 2;
        }
        // A quarter of the row must be logo: 4 pixels at 16 px, 64 at 256 px.
        EXPECT_GE(cyan, static_cast<int>(size / 4)) << path;
    }
}

TEST(Installed, MetainfoValidatesAndNamesTheDesktopEntry) {
    std::string path = at("usr/share/metainfo/" + app_id + ".metainfo.xml");
    ASSERT_TRUE(tests::installed::exists(path)) << path;
    // --no-net keeps the result from depending on a network connection.
    tests::installed::Ran valid = run("appstreamcli validate --no-net " + shell_word(path));
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    std::string xml = read_file(path);
    EXPECT_NE(xml.find("<id>" + app_id + "</id>"), std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + app_id + ".desktop</launchable>"), std::string::npos);
    // The closing quote is part of the search, so a version that merely starts with the expected
    // one does not match.
    EXPECT_NE(xml.find("<release version=\"" + version + "\""), std::string::npos);
}

TEST(Installed, LicencesTravelWithTheFiles) {
    std::string doc = at("usr/share/doc/dl07");
    // A cmake --install tree has the two licence files as they are in the sources; the checks
    // after this block are for the package.
    if (!packaged()) {
        EXPECT_EQ(read_file(doc + "/LICENSE"), read_file(DL07_SOURCE_DIR "/LICENSE"));
        EXPECT_EQ(read_file(doc + "/LICENSE.fonts"), read_file(DL07_SOURCE_DIR "/LICENSE.fonts"));
        return;
    }
    // Debian gathers every licence into one machine-readable copyright file.
    std::string copyright = read_file(doc + "/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    // The pieces that begin with a newline match a licence's own paragraph, where its text follows
    // indented by one space, and not a mere mention of its name.
    for (const char* part :
         {"\nLicense: Expat\n Permission is hereby granted", "\nLicense: CC-BY-SA-4.0\n Attribution-ShareAlike",
          "Copyright 2015-2016 VileR", "https://int10h.org/oldschool-pc-fonts/"})
        EXPECT_NE(copyright.find(part), std::string::npos) << part;
    EXPECT_FALSE(tests::installed::exists(doc + "/LICENSE")) << "a second copy of a licence debian/copyright holds";
}

TEST(Package, RedirectedRunWritesTheIntroTexts) {
    if (!packaged()) GTEST_SKIP() << "the build's own dl07 is run by the redirect test";
    // Written into the temporary root, which main removes after the run.
    std::string out = at("dl07_out.txt");
    tests::installed::Ran ran = run("env -u DISPLAY -u WAYLAND_DISPLAY DL07_VIDEO=none DL07_AUDIO=off " +
                                        shell_word(bin("dl07")) + " > " + shell_word(out) + " < /dev/null",
                                    120);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::string bytes = read_file(out);
    // The size is checked apart from the content, so a cut or doubled output shows as a plain
    // number.
    EXPECT_EQ(bytes.size(), 984u);
    EXPECT_EQ(bytes, tests::harness::whole_run_file_bytes());
}

// Every library the programs link names its package in Depends, with the
// least version its symbols need, as dpkg-shlibdeps writes it.
TEST(Package, DependsNameThePackageOfEveryLinkedLibrary) {
    if (!packaged()) GTEST_SKIP() << "an install tree has no control file";
    tests::installed::Ran control = run("dpkg-deb -f " + shell_word(tree().deb) + " Depends");
    ASSERT_EQ(control.status, 0) << control.err;
    // The added commas give the first and last package the same surroundings as the others. In ",
    // libc6 (>= 2.34)," the search for ", libc6 (>= " succeeds, while a name that is just the tail
    // of a longer one does not match.
    std::string depends = ", " + control.out.substr(0, control.out.find('\n')) + ",";
    for (const std::string& program : {bin("dl07"), bin("dl07-capture")}) {
        // NEEDED entries are the libraries a program links directly; what those libraries need in
        // turn is not listed.
        tests::installed::Ran needed =
            run("objdump -p " + shell_word(program) + " | awk '$1 == \"NEEDED\" { print $2 }'");
        ASSERT_EQ(needed.status, 0) << needed.err;
        ASSERT_FALSE(needed.out.empty()) << program;
        for (const std::string& soname : tests::installed::lines_of(needed.out)) {
            // dpkg -S answers with lines like "libc6:amd64: /path", of which cut keeps "libc6",
            // and sort -u merges repeats. It asks the package database of the machine running the
            // test, so the libraries must be installed there as packages.
            tests::installed::Ran owners = run("dpkg -S " + shell_word("*/" + soname) + " | cut -d: -f1 | sort -u");
            ASSERT_EQ(owners.status, 0) << soname << ": " << owners.err;
            bool named = false;
            for (const std::string& owner : tests::installed::lines_of(owners.out))
                named = named || depends.find(", " + owner + " (>= ") != std::string::npos;
            EXPECT_TRUE(named) << program << " links " << soname << " (" << owners.out
                               << ") but Depends is: " << depends;
        }
    }
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The package built in `dir`: dl07_VERSION_ARCH.deb, not its debug symbols.
std::string find_package(const std::string& dir) {
    // "dl07_1.0_amd64.deb" is taken and "dl07-dbgsym_1.0_amd64.deb" is not, as the underscore must
    // follow the name at once. The result is empty when nothing matches, which main reports.
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (starts_with(name, "dl07_") && name.size() > 4 && name.substr(name.size() - 4) == ".deb")
            found = entry.path().string();
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    // Takes GoogleTest's own flags out of argv first, so the loop below sees what is left.
    testing::InitGoogleTest(&argc, argv);
    tests::installed::Tree tree;
    std::string deb_dir;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // The numbers are the lengths of the prefixes: 7 for "--root=", 10 for the other two.
        if (starts_with(argument, "--root=")) tree.root = argument.substr(7);
        if (starts_with(argument, "--deb-dir=")) deb_dir = argument.substr(10);
        if (starts_with(argument, "--bin-dir=")) tree.bin_dir = argument.substr(10);
    }
    std::string unpacked;
    if (!deb_dir.empty()) {
        // With --deb-dir the root becomes the unpacked package, whatever --root said.
        tree.origin = Origin::package;
        tree.deb = find_package(deb_dir);
        if (tree.deb.empty()) {
            std::fprintf(stderr, "no dl07_*.deb in %s: the package_build test makes it\n", deb_dir.c_str());
            return 1;
        }
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X's.
        char root[] = "/tmp/dl07_package_root.XXXXXX";
        if (::mkdtemp(root) == nullptr) return 1;
        // Set for the temporary folder alone; a tree given by --root leaves `unpacked` empty and
        // is not removed at the end.
        unpacked = tree.root = root;
        tests::installed::Ran ran = run("dpkg-deb -x " + shell_word(tree.deb) + " " + shell_word(tree.root));
        if (ran.status != 0) {
            std::fprintf(stderr, "dpkg-deb -x %s failed: %s\n", tree.deb.c_str(), ran.err.c_str());
            std::filesystem::remove_all(unpacked);
            return 1;
        }
    }
    // Has to come before RUN_ALL_TESTS, since the test bodies reach the tree through tree().
    tests::installed::set_tree(tree);
    // The result is held back so that the temporary root is removed whether the tests passed or
    // failed.
    int result = RUN_ALL_TESTS();
    if (!unpacked.empty()) std::filesystem::remove_all(unpacked);
    return result;
}
