/*
 * Gives save refusals an error category of their own, so that they travel as std::error_code
 * beside system errors and still yield readable words.
 */
#include "textio/save_refusal.h"

#include <string>

namespace numvora::textio {
namespace {

class SaveRefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "numvora save"; }
    std::string message(int value) const override {
        switch (static_cast<SaveRefusal>(value)) {
            case SaveRefusal::LinkPlantedByAnotherUser:
                return "the name is a symbolic link that another user made in a shared folder; it is not "
                       "followed";
            case SaveRefusal::HeldByAnotherSave: return "another save is writing this file";
        }
        // Reached for a number that no enumerator has, such as 0, since an error_code can carry
        // any int.
        return "the save was refused";
    }
};

}  // namespace

const std::error_category& saveRefusalCategory() {
    // Categories compare by address, so all refusals must share this one object to compare equal.
    static const SaveRefusalCategory category;
    return category;
}

}  // namespace numvora::textio
