# The hardening that Debian's hardening=+all and the OpenSSF's compiler
# options guide ask for, each flag where this compiler and target take it:
# buffer overflows caught by glibc's checked functions (fortify) and by a
# canary on the stack, the stack grown a page at a time past its guard,
# indirect branches marked for the processor's checks (x86, and arm64's
# branch protection), a position
# independent executable, and relocations bound at start and made
# read-only, with no executable stack.
#
# A target links sudoku_hardening to be built so. Sanitizers clash with
# fortify, whose checked functions they do not intercept, so the sanitized
# presets leave it off.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

add_library(sudoku_hardening INTERFACE)

# Level 3 where the compiler and glibc have it; where they do not, glibc
# warns that it treats 3 as 2, and the check, which turns warnings into
# errors, fails. Some toolchains define a level of their own already.
set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -Werror")
check_cxx_source_compiles("#include <cstdio>\nint main() { return std::puts(\"\"); }"
	SUDOKU_HAS_FORTIFY_SOURCE_3)
unset(CMAKE_REQUIRED_FLAGS)
if(SUDOKU_HAS_FORTIFY_SOURCE_3)
	set(fortify_level 3)
else()
	set(fortify_level 2)
endif()
# Fortify needs the optimiser, which a build with no type or of type Debug
# does not run.
target_compile_options(sudoku_hardening INTERFACE
	$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${fortify_level}>)

# With link-time optimisation the code is made at link time: the link line
# carries these too. A flag that the compiler only warns about, as clang
# does -mbranch-protection on x86, is one it does not take: the checks
# turn warnings into errors.
set(CMAKE_REQUIRED_FLAGS -Werror)
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection
	-mbranch-protection=standard)
	string(MAKE_C_IDENTIFIER "SUDOKU_HAS${flag}" found)
	check_cxx_compiler_flag(${flag} ${found})
	if(${found})
		target_compile_options(sudoku_hardening INTERFACE ${flag})
		target_link_options(sudoku_hardening INTERFACE ${flag})
	endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)

foreach(flag -z,relro -z,now -z,noexecstack)
	string(MAKE_C_IDENTIFIER "SUDOKU_HAS_LINKER${flag}" found)
	check_linker_flag(CXX LINKER:${flag} ${found})
	if(${found})
		target_link_options(sudoku_hardening INTERFACE LINKER:${flag})
	endif()
endforeach()

check_pie_supported(LANGUAGES CXX)
set_property(TARGET sudoku_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
