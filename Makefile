# The two everyday commands: `make run` builds Prumo.exe and starts it under Wine;
# `make test` builds everything and runs every test suite, natively and under Wine.
# `make release` makes dist/Prumo-<version>.zip and .msi from the committed tree (tools/release).
BUILD   := build
NATIVE  := $(BUILD)/native
SANITIZE := $(BUILD)/sanitize
WINDOWS := $(BUILD)/windows
JOBS    := $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build, the tests and the demo need.
PACKAGES := g++ make cmake googletest libgtest-dev \
            g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
            wine wine64 fonts-wine xvfb xauth x11-apps imagemagick openssl openvpn iproute2 mksh posh \
            git zip unzip osslsigncode wixl msitools gir1.2-libmsi-1.0 python3-gi

.PHONY: test run exe bench release deps native sanitize windows clean

test: deps native sanitize windows

deps:
	@missing=; for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

native:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(NATIVE) -j $(JOBS)
	ctest --test-dir $(NATIVE) --output-on-failure

sanitize:
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DPRUMO_SANITIZE=ON
	cmake --build $(SANITIZE) -j $(JOBS)
	ctest --test-dir $(SANITIZE) --output-on-failure

$(WINDOWS)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release

exe: $(WINDOWS)/CMakeCache.txt
	cmake --build $(WINDOWS) -j $(JOBS) --target Prumo

windows: $(WINDOWS)/CMakeCache.txt
	cmake --build $(WINDOWS) -j $(JOBS)
	tools/with-display ctest --test-dir $(WINDOWS) --output-on-failure

run: deps exe
	tools/demo

# Figures, not a test: size, imports, start-up, save time and memory, under Wine on Xvfb.
bench: deps
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS) -j $(JOBS)
	tools/bench

# A release of HEAD in dist/. Make hands its command line's VERSION=x.y.z, SIGN_CERT=...,
# SIGN_KEY=..., SIGN_CA=..., SIGN_TIMESTAMP=... and ALLOW_DIRTY=1 to the script through the
# environment; SIGN_PASSWORD is best given there, out of the shell's history.
release: deps
	tools/release

clean:
	rm -rf $(BUILD)
