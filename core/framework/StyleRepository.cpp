/*
 * Hands out cell styles by name: the map owns each one through a unique_ptr, so its address
 * survives rehashing, while FOrder keeps the order of creation.
 */
#include "StyleRepository.h"

TGridStyle* TStyleRepository::Add(const QString& AName) {
    auto& slot = FByName[AName];
    if (!slot) {
        slot = std::make_unique<TGridStyle>();
        slot->Name = AName;
        FOrder.push_back(slot.get());
    }
    return slot.get();
}

TGridStyle* TStyleRepository::Find(const QString& AName) const {
    auto it = FByName.find(AName);
    return it == FByName.end() ? nullptr : it->second.get();
}

TStyleRepository& StyleRepository() {
    static TStyleRepository repository;
    return repository;
}
