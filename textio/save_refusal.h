// Why a save refused to go on where no system call failed: the program's
// own reasons, beside errno's and Win32's.
#pragma once

#include <system_error>
#include <type_traits>

namespace numvora::textio {

enum class SaveRefusal {
    // A symbolic link in a folder that everyone may write (as /tmp), owned
    // by neither the saving user nor the folder's owner: someone else may
    // have planted it to lead the save into a file of the user's.
    LinkPlantedByAnotherUser = 1,
    // Another save is writing the same file in place and does not finish.
    HeldByAnotherSave,
};

const std::error_category& saveRefusalCategory();

inline std::error_code make_error_code(SaveRefusal refusal) {
    return {static_cast<int>(refusal), saveRefusalCategory()};
}

}  // namespace numvora::textio

template <>
struct std::is_error_code_enum<numvora::textio::SaveRefusal> : std::true_type {};
