-- The extension is trusted: a database owner who is not a superuser creates it; a user
-- without the right to create in the database cannot.
CREATE ROLE tarvido_owner LOGIN;
CREATE ROLE tarvido_guest LOGIN;
CREATE DATABASE tarvido_owned OWNER tarvido_owner TEMPLATE template0;
REVOKE CREATE ON DATABASE tarvido_owned FROM PUBLIC;
\c tarvido_owned tarvido_guest
SELECT current_user, rolsuper FROM pg_roles WHERE rolname = current_user;
CREATE EXTENSION tarvido;
\c tarvido_owned tarvido_owner
SELECT current_user, rolsuper FROM pg_roles WHERE rolname = current_user;
CREATE EXTENSION tarvido;
CREATE TABLE customers (id nif PRIMARY KEY);
INSERT INTO customers VALUES ('x-2482300-w');
SELECT id, nif_kind(id), dni_letter(12345678) FROM customers;
SELECT extname, extversion, rolname AS owner FROM pg_extension JOIN pg_roles r ON r.oid = extowner;
\c tarvido_owned tarvido_guest
SELECT id FROM customers;
SELECT nif_normal('12345678-z');
\c tarvido_regression postgres
DROP DATABASE tarvido_owned;
DROP ROLE tarvido_owner, tarvido_guest;
