#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the test HTTPS server's self-signed certificate (server.crt) and key
# (server.key): CN=127.0.0.1, valid 2020-2120, so the tests pass on any clock.
# Plain `openssl req -x509` cannot date the certificate back, so `openssl ca`
# signs the request with its own key. Run it in this folder, then commit both files.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/index.txt"
echo 01 >"$work/serial"
cat >"$work/ca.cnf" <<CNF
[ ca ]
default_ca = test
[ test ]
dir = $work
database = $work/index.txt
serial = $work/serial
new_certs_dir = $work
default_md = sha256
policy = anything
unique_subject = no
x509_extensions = ext
[ anything ]
commonName = supplied
[ ext ]
basicConstraints = critical,CA:TRUE
keyUsage = critical,digitalSignature,keyEncipherment,keyCertSign
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
subjectKeyIdentifier = hash
CNF
openssl req -new -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout server.key -out "$work/server.csr"
openssl ca -batch -config "$work/ca.cnf" -selfsign -keyfile server.key \
  -in "$work/server.csr" -startdate 20200101000000Z -enddate 21200101000000Z \
  -notext -out server.crt
