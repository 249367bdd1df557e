/*
 * Keeps one process-wide table from shader name to function pointer and hands out typed views of
 * its entries. Registration stores each pointer as void* beside its kind, and MTLFunction casts it
 * back only when the kind matches. Each use of the table takes its lock. A function already made
 * holds its own copy of the entry, so unregistering the name does not affect it.
 */
#include "Platform/Metal/MTLLibrary.h"

#include <map>
#include <mutex>

#include "Platform/Foundation/Log.h"

MTLFunction::MTLFunction(std::string name, MTLFunctionType type, void* pointer, int varyingCount)
    : name_(std::move(name)), type_(type), pointer_(pointer), varyingCount_(varyingCount) {}

MTLVertexFunctionPointer MTLFunction::vertex() const {
    // Calling through a pointer type other than the function's own is undefined, so another kind
    // gives null instead of a cast.
    return type_ == MTLFunctionType::vertex ? reinterpret_cast<MTLVertexFunctionPointer>(pointer_) : nullptr;
}

MTLFragmentFunctionPointer MTLFunction::fragment() const {
    return type_ == MTLFunctionType::fragment ? reinterpret_cast<MTLFragmentFunctionPointer>(pointer_) : nullptr;
}

MTLKernelFunctionPointer MTLFunction::kernel() const {
    return type_ == MTLFunctionType::kernel ? reinterpret_cast<MTLKernelFunctionPointer>(pointer_) : nullptr;
}

namespace {

struct Entry {
    MTLFunctionType type;
    void* pointer;
    int varyingCount;
};

// Built on first use so that registrations from static initialisers of any library work.
struct Registry {
    std::mutex lock;
    // Ordered by name, so functionNames returns a sorted list.
    std::map<std::string, Entry> functions;
};

Registry& registry() {
    // Not deleted, so that code running in static destructors at exit can still reach the table.
    static Registry* instance = new Registry();
    return *instance;
}

void add(const std::string& name, Entry entry) {
    auto& table = registry();
    std::lock_guard<std::mutex> guard(table.lock);
    // emplace leaves an existing entry alone and reports false. The kinds share one set of names,
    // so a vertex and a fragment function cannot both be called the same.
    if (!table.functions.emplace(name, entry).second) fatalError("Shader function registered twice: " + name);
}

}  // namespace

void MTLShaderRegistry::registerVertex(const std::string& name, MTLVertexFunctionPointer function, int varyingCount) {
    if (varyingCount < 0 || varyingCount > MTLMaxVaryings) fatalError("Too many varyings in " + name);
    add(name, {MTLFunctionType::vertex, reinterpret_cast<void*>(function), varyingCount});
}

void MTLShaderRegistry::registerFragment(const std::string& name, MTLFragmentFunctionPointer function) {
    add(name, {MTLFunctionType::fragment, reinterpret_cast<void*>(function), 0});
}

void MTLShaderRegistry::registerKernel(const std::string& name, MTLKernelFunctionPointer function) {
    add(name, {MTLFunctionType::kernel, reinterpret_cast<void*>(function), 0});
}

bool MTLShaderRegistry::unregister(const std::string& name) {
    auto& table = registry();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.functions.erase(name) > 0;
}

std::shared_ptr<MTLFunction> MTLLibrary::makeFunction(const std::string& name) const {
    auto& table = registry();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.functions.find(name);
    if (found == table.functions.end()) return nullptr;
    return std::make_shared<MTLFunction>(name, found->second.type, found->second.pointer, found->second.varyingCount);
}

std::vector<std::string> MTLLibrary::functionNames() const {
    auto& table = registry();
    std::lock_guard<std::mutex> guard(table.lock);
    std::vector<std::string> names;
    for (const auto& entry : table.functions) names.push_back(entry.first);
    return names;
}
