-- The sample database of Orrelin: a small order book.
-- Loaded in file-name order by scripts/sample-datasource.sh and by the tests.

PRAGMA foreign_keys = ON;

CREATE TABLE Customers (
    CustomerID   INTEGER PRIMARY KEY,
    CompanyName  VARCHAR(40) NOT NULL,
    ContactName  VARCHAR(30),
    City         VARCHAR(20),
    Country      VARCHAR(20),
    Phone        VARCHAR(24),
    Email        VARCHAR(60),
    CreditLimit  DECIMAL(10,2),
    Active       BIT NOT NULL DEFAULT 1,
    Since        DATE,
    Notes        TEXT
);
CREATE UNIQUE INDEX CustomersEmail ON Customers (Email);

CREATE TABLE Products (
    ProductID    INTEGER PRIMARY KEY,
    ProductName  VARCHAR(40) NOT NULL,
    Category     VARCHAR(20),
    UnitPrice    NUMERIC(10,2) NOT NULL,
    Weight       REAL,
    InStock      INTEGER,
    Discontinued BOOLEAN NOT NULL DEFAULT 0,
    Picture      BLOB
);
CREATE UNIQUE INDEX ProductsName ON Products (ProductName);
CREATE INDEX ProductsCategory ON Products (Category);

CREATE TABLE Orders (
    OrderID      INTEGER PRIMARY KEY,
    CustomerID   INTEGER NOT NULL REFERENCES Customers (CustomerID),
    OrderDate    TIMESTAMP NOT NULL,
    ShippedDate  DATE,
    Freight      DECIMAL(8,2),
    ShipCity     VARCHAR(20)
);

CREATE TABLE "Order Details" (
    OrderID      INTEGER NOT NULL REFERENCES Orders (OrderID),
    ProductID    INTEGER NOT NULL REFERENCES Products (ProductID),
    UnitPrice    NUMERIC(10,2) NOT NULL,
    Quantity     SMALLINT NOT NULL,
    Discount     REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (OrderID, ProductID)
);

CREATE VIEW "Order Totals" AS
    SELECT o.OrderID, c.CompanyName, o.OrderDate,
           ROUND(SUM(d.UnitPrice * d.Quantity * (1 - d.Discount)), 2) AS Total
    FROM Orders o
    JOIN Customers c ON c.CustomerID = o.CustomerID
    JOIN "Order Details" d ON d.OrderID = o.OrderID
    GROUP BY o.OrderID, c.CompanyName, o.OrderDate;
