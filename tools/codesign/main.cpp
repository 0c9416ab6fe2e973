// morvane-codesign: signs code with a certificate or ad hoc, verifies code
// against a requirement text and prints leaf hashes.
//
//   morvane-codesign identity FOLDER [--name NAME]
//       creates the signing identity in FOLDER unless a valid one is there
//   morvane-codesign sign --identifier ID (--identity FOLDER | --adhoc) [--main EXECUTABLE] PATH
//       signs a single executable, or the bundle folder PATH with its main executable
//   morvane-codesign verify --requirement TEXT PATH
//       exit status 0 when the code at PATH is valid and satisfies TEXT, else 1
//   morvane-codesign leaf-hash PATH | --certificate PEM
//       prints the leaf certificate's SHA-1 (40 uppercase hexadecimal digits)
//
// Exit status 2 for a usage error.

#include <openssl/pem.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/security/CodeSigning.h"
#include "platform/security/OpenSSL.h"
#include "platform/security/Signer.h"

namespace {

// Kept apart from the 1 returned when a command itself fails.
constexpr int usageError = 2;

// Repeating a valued option keeps its last value, while flags are stored each time they appear.
struct Arguments {
    std::map<std::string, std::string> options;
    std::vector<std::string> flags;
    std::vector<std::string> operands;

    bool has(const std::string& flag) const {
        for (const auto& f : flags)
            if (f == flag) return true;
        return false;
    }
    std::optional<std::string> option(const std::string& name) const {
        const auto found = options.find(name);
        if (found == options.end()) return std::nullopt;
        return found->second;
    }
};

// Options with a value and flags without one; everything else is an operand.
std::optional<Arguments> parse(int argc, char** argv, const std::vector<std::string>& valued,
                               const std::vector<std::string>& flags) {
    Arguments arguments;
    // Starts at 2 because argv[1] is the command that main already consumed.
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        auto isOne = [&](const std::vector<std::string>& list) {
            for (const auto& name : list)
                if (name == word) return true;
            return false;
        };
        if (isOne(valued)) {
            // A valued option as the last word, with no value after it, rejects the whole command
            // line.
            if (i + 1 >= argc) return std::nullopt;
            arguments.options[word] = argv[++i];
        } else if (isOne(flags)) {
            arguments.flags.push_back(word);
        } else if (word.rfind("--", 0) == 0) {
            return std::nullopt;
        } else {
            arguments.operands.push_back(word);
        }
    }
    return arguments;
}

// Returns the usage status so that each caller can simply write return usage().
int usage() {
    std::cerr << "usage: morvane-codesign identity FOLDER [--name NAME]\n"
                 "       morvane-codesign sign --identifier ID (--identity FOLDER | --adhoc) [--main EXECUTABLE] PATH\n"
                 "       morvane-codesign verify --requirement TEXT PATH\n"
                 "       morvane-codesign leaf-hash (PATH | --certificate PEM)\n";
    return usageError;
}

// The certificate's DER bytes are hashed with SHA-1 and printed in uppercase hexadecimal.
std::string leafHashOf(const std::vector<std::uint8_t>& der) { return security::upperHex(security::sha1(der)); }

int identity(const Arguments& arguments) {
    if (arguments.operands.size() != 1) return usage();
    const std::filesystem::path folder = arguments.operands[0];
    // An identity that loads ends the command with 0 and changes nothing, so the command can be
    // run again.
    if (security::SigningIdentity::load(folder)) return 0;
    std::error_code error;
    // If loading fails while either file exists, the command refuses instead of overwriting. The
    // error_code overload makes exists return false instead of throwing.
    if (std::filesystem::exists(folder / "identity.key", error) ||
        std::filesystem::exists(folder / "identity.crt", error)) {
        std::cerr << "morvane-codesign: " << folder.string()
                  << " holds a damaged identity; remove it to make a new one\n";
        return 1;
    }
    const auto created =
        security::SigningIdentity::generate(arguments.option("--name").value_or("Morvane Fan Control Development"));
    std::string message;
    // A null result from generate leaves message empty, so the fallback text is shown.
    if (!created || !created->save(folder, &message)) {
        std::cerr << "morvane-codesign: cannot create the identity: "
                  << (message.empty() ? "key generation failed" : message) << "\n";
        return 1;
    }
    return 0;
}

int sign(const Arguments& arguments) {
    const auto identifier = arguments.option("--identifier");
    const auto identityFolder = arguments.option("--identity");
    // Exactly one of --identity and --adhoc must be given: with neither, false == false, and with
    // both, true == true, and either case prints usage.
    if (!identifier || arguments.operands.size() != 1 || identityFolder.has_value() == arguments.has("--adhoc"))
        return usage();
    const std::filesystem::path path = arguments.operands[0];
    std::optional<security::SigningIdentity> signer;
    if (identityFolder) {
        signer = security::SigningIdentity::load(*identityFolder);
        if (!signer) {
            std::cerr << "morvane-codesign: no signing identity in " << *identityFolder << "\n";
            return 1;
        }
    }
    security::SigningRequest request;
    request.identifier = *identifier;
    // Null when --adhoc was given.
    request.identity = signer ? &*signer : nullptr;
    if (const auto main = arguments.option("--main")) {
        std::filesystem::path executable = *main;
        // An absolute --main is made relative to PATH: for PATH /b/App.app and --main
        // /b/App.app/Contents/MacOS/App this gives Contents/MacOS/App. A relative --main passes
        // unchanged, written with forward slashes.
        if (executable.is_absolute()) executable = executable.lexically_relative(path);
        request.mainExecutable = executable.generic_string();
    }
    // signCode yields an error text on failure and an empty optional on success.
    if (const auto error = security::signCode(path, request)) {
        std::cerr << "morvane-codesign: " << *error << "\n";
        return 1;
    }
    return 0;
}

int verify(const Arguments& arguments) {
    const auto text = arguments.option("--requirement");
    if (!text || arguments.operands.size() != 1) return usage();
    SecStaticCodeRef code;
    SecRequirementRef requirement;
    // Each step runs only if the previous one succeeded, so status holds the first failure and it
    // is reported once.
    OSStatus status = SecStaticCodeCreateWithPath(arguments.operands[0], kSecCSDefaultFlags, &code);
    if (status == errSecSuccess) status = SecRequirementCreateWithString(*text, kSecCSDefaultFlags, &requirement);
    if (status == errSecSuccess)
        status = SecStaticCodeCheckValidity(
            code, kSecCSCheckAllArchitectures | kSecCSCheckNestedCode | kSecCSStrictValidate, requirement);
    if (status != errSecSuccess) {
        std::cerr << arguments.operands[0] << ": " << SecCodeStatusDescription(status) << "\n";
        return 1;
    }
    // Success goes to stdout and failures go to stderr, so a script can rely on the exit status
    // alone.
    std::cout << arguments.operands[0] << ": valid\n";
    return 0;
}

int leafHash(const Arguments& arguments) {
    if (const auto pem = arguments.option("--certificate")) {
        // --certificate and a PATH operand exclude each other.
        if (!arguments.operands.empty()) return usage();
        security::Bio bio(BIO_new_file(pem->c_str(), "r"));
        // A file that cannot be opened leaves bio null and so the certificate null, which is
        // reported the same way as a file without a PEM certificate.
        security::Certificate certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        if (!certificate) {
            std::cerr << "morvane-codesign: no certificate in " << *pem << "\n";
            return 1;
        }
        std::cout << leafHashOf(security::certificateDer(certificate.get())) << "\n";
        return 0;
    }
    if (arguments.operands.size() != 1) return usage();
    SecStaticCodeRef code;
    SecSigningInformation information;
    // Short-circuits at the first failure; code with a missing or empty certificate list is
    // reported as having no signing certificate.
    if (SecStaticCodeCreateWithPath(arguments.operands[0], kSecCSDefaultFlags, &code) != errSecSuccess ||
        SecCodeCopySigningInformation(code, kSecCSSigningInformation, &information) != errSecSuccess ||
        !information.certificates || information.certificates->empty()) {
        std::cerr << arguments.operands[0] << ": no signing certificate\n";
        return 1;
    }
    // The first certificate in the list is hashed as the leaf.
    std::cout << leafHashOf(information.certificates->front().der) << "\n";
    return 0;
}

}  // namespace

// Each command declares its own valued options and flags, so an option belonging to another
// command, such as --adhoc given to verify, fails parsing and prints usage.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    std::optional<Arguments> arguments;
    if (command == "identity") {
        arguments = parse(argc, argv, {"--name"}, {});
        return arguments ? identity(*arguments) : usage();
    }
    if (command == "sign") {
        arguments = parse(argc, argv, {"--identifier", "--identity", "--main"}, {"--adhoc"});
        return arguments ? sign(*arguments) : usage();
    }
    if (command == "verify") {
        arguments = parse(argc, argv, {"--requirement"}, {});
        return arguments ? verify(*arguments) : usage();
    }
    if (command == "leaf-hash") {
        arguments = parse(argc, argv, {"--certificate"}, {});
        return arguments ? leafHash(*arguments) : usage();
    }
    return usage();
}
